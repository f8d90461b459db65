#include <windows.h>
#include <d3d8.h>

#include "models/SceneMap.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "scene/CameraTrackSet.h"
#include "shell/TextureStore.h"

SceneMap::SceneMap() : file_(std::make_unique<SceneMapFile>()) {}
SceneMap::~SceneMap() = default;

void SceneMap::Load(IDirect3DDevice8*, const char* name, const uint8_t* bytes, size_t size) {
  std::vector<uint8_t> fromDisk;
  if (!bytes) {
    std::ifstream in(name ? name : "", std::ios::binary);
    if (!in) return;
    fromDisk.assign(std::istreambuf_iterator<char>(in), {});
    bytes = fromDisk.data();
    size = fromDisk.size();
  }
  if (!ParseSceneMap(bytes, size, *file_)) {
    file_->modelCount = file_->instanceCount = 0;
    return;
  }
  // MODELS: each slot's model and animation from the scene archive (once the model loader is in).
}

void SceneMap::Update(float dt) {
  UpdateInstances(file_->instances, file_->instanceCount, tracks, dt, [](int) { return -1.0f; });
}

void SceneMap::Draw(IDirect3DDevice8* device) {
  drawnInstances = 0;
  D3DMATRIX view;
  device->GetTransform(D3DTS_VIEW, &view);
  TextureStore::Instance().Bind(1, -1);
  DrawGroup(device, 0, view);
  TextureStore::Instance().Bind(1, secondPassTexture);
  DrawGroup(device, 1, view);
}

void SceneMap::DrawGroup(IDirect3DDevice8*, int, const D3DMATRIX&) {}

void SceneMap::Release() {
  file_->modelCount = 0;
  file_->instanceCount = 0;
}
