#include <windows.h>
#include <d3d8.h>

#include "models/SceneMap.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "models/CameraTrackSet.h"
#include "models/SceneFog.h"
#include "gfx/DevicePools.h"
#include "base/FileBytes.h"
#include "base/FloatBits.h"

namespace {

// Model textures come out of the same archive as the models.
bool FromMapArchive(void* context, const char* name, std::vector<uint8_t>& out) {
  const SceneMap* map = static_cast<const SceneMap*>(context);
  return extractEntry(map->archive, name, map->password, out);
}

}  // namespace

SceneMap::SceneMap()
    : file_(std::make_unique<SceneMapFile>()), slots_(std::make_unique<ModelSlot[]>(kMaxModels)) {}
SceneMap::~SceneMap() { Release(); }

void SceneMap::Load(DevicePools* pools, const char* name, const uint8_t* bytes, size_t size,
                    std::string* reason) {
  pools_ = pools;
  std::string why;
  if (reason) reason->clear();
  std::vector<uint8_t> fromDisk;
  if (!bytes) {
    if (!ReadFileBytes(name, fromDisk)) {
      if (reason) *reason = std::string("cannot open \"") + (name ? name : "") + "\"";
      return;
    }
    bytes = fromDisk.data();
    size = fromDisk.size();
  }
  if (!ParseSceneMap(bytes, size, *file_, reason)) {
    file_->modelCount = file_->instanceCount = 0;
    return;
  }
  std::vector<uint8_t> entry;
  for (int i = 0; i < file_->modelCount; ++i) {
    ModelSlot& slot = slots_[i];
    std::memcpy(slot.modelName, file_->models[i].model, sizeof slot.modelName);
    std::memcpy(slot.animationName, file_->models[i].animation, sizeof slot.animationName);
    if (extractEntry(archive, slot.modelName, password, entry) &&
        slot.model.Load(slot.modelName, entry.data(), entry.size(), pools, &why) != kModelOk &&
        reason) {
      *reason += (reason->empty() ? "" : "; ") + std::string(slot.modelName) + ": " + why;
    }
    entry = {};
    slot.model.LoadTextures(&FromMapArchive, this);
    slot.model.SetAnimationDistance(animationDistance);
    if (extractEntry(archive, slot.animationName, password, entry) &&
        !slot.model.GetSkeleton().Load(slot.animationName, entry.data(), entry.size(), &why) &&
        reason) {
      *reason += (reason->empty() ? "" : "; ") + std::string(slot.animationName) + ": " + why;
    }
    entry = {};
  }
}

float SceneMap::ClipLength(int modelIndex) const {
  if (modelIndex < 0 || modelIndex >= kMaxModels) return -1.0f;
  const Skeleton& skeleton = slots_[modelIndex].model.GetSkeleton();
  return skeleton.IsLoaded() ? static_cast<float>(skeleton.ClipLength(0)) : -1.0f;
}

void SceneMap::Update(float dt) {
  UpdateInstances(file_->instances, file_->instanceCount, tracks, dt,
                  [this](int model) { return ClipLength(model); });
}

void SceneMap::Draw(IDirect3DDevice8* device) {
  drawnInstances = 0;
  D3DMATRIX view;
  device->GetTransform(D3DTS_VIEW, &view);
  colourInForce_ = fogColour;
  if (pools_) pools_->textures.Bind(1, -1);
  DrawGroup(device, 0, view);
  if (pools_) pools_->textures.Bind(1, secondPassTexture);
  DrawGroup(device, 1, view);
  SetFogColour(device, fogColour);
}

void SceneMap::SetFogColour(IDirect3DDevice8* device, uint32_t colour) {
  if (colour == colourInForce_) return;
  device->SetRenderState(D3DRS_FOGCOLOR, colour);
  colourInForce_ = colour;
}

void SceneMap::DrawGroup(IDirect3DDevice8* device, int group, const D3DMATRIX& d3dView) {
  const gfx::Matrix4& view = reinterpret_cast<const gfx::Matrix4&>(d3dView);
  for (int i = 0; i < file_->instanceCount; ++i) {
    MapInstance& inst = file_->instances[i];
    if (inst.group != group) continue;
    if (inst.oneShot && !inst.active) continue;
    Model& model = slots_[inst.modelIndex].model;
    model.FitToHeight(inst.height);
    const float z = ViewDepth(view, inst.position);
    if (inst.cullDepth != -1.0f && std::fabs(z) > inst.cullDepth) continue;
    const bool onTrack = inst.trackIndex != -1;
    const gfx::Vec3 at = onTrack ? inst.trackPosition - inst.trackOffset : inst.position;
    model.SetPosition(at.x, at.y, at.z);
    if (onTrack) {
      model.SetAngles(0.0f, inst.yaw, -inst.pitch);
      gfx::Matrix4 rotation;
      gfx::MatrixMultiply(&rotation, &inst.placement, &model.RotationMatrix());
      model.SetRotationMatrix(rotation);
    } else {
      model.SetRotationMatrix(inst.placement);
    }
    // Culling before submission: an instance of which the model would draw no mesh costs no
    // call to the device (its transform, alpha states and fog band), nor a skinning.
    if (!model.AnyMeshVisible(view)) continue;
    const uint32_t water = fogColourAt ? fogColourAt(at) : fogColour;
    const InstanceFog fog = FogForInstance(z, inst.fogStart, inst.fogEnd, water);
    if (fog.set) {
      device->SetRenderState(D3DRS_FOGSTART, FloatBits(fog.start));
      device->SetRenderState(D3DRS_FOGEND, FloatBits(fog.end));
      device->SetRenderState(D3DRS_FOGCOLOR, fog.colour);
      colourInForce_ = fog.colour;
    } else {
      SetFogColour(device, water);
    }
    // Instances of one model share its skinned buffers: one that shows the pose the buffers
    // already hold (a school swimming in step) does not skin them again.
    ModelSlot& slot = slots_[inst.modelIndex];
    if (slot.poseTime != inst.animTime || model.SkinPending()) {
      model.SetAnimTime(inst.animTime);
      slot.poseTime = inst.animTime;
    }
    model.SetViewCone(viewCone);
    model.Draw(device);
    drawnInstances += 1;
    if (inst.fogStart != -1.0f) {
      device->SetRenderState(D3DRS_FOGSTART, FloatBits(kSceneFogStart));
      device->SetRenderState(D3DRS_FOGEND, FloatBits(kSceneFogEnd));
      device->SetRenderState(D3DRS_FOGCOLOR, fogColour);
      colourInForce_ = fogColour;
    }
  }
}

void SceneMap::RestoreDeviceObjects() {
  for (int i = 0; i < file_->modelCount; ++i) slots_[i].model.RestoreDeviceObjects();
}

void SceneMap::Release() {
  for (int i = 0; i < kMaxModels; ++i) slots_[i].model.Release();
  file_->modelCount = 0;
  file_->instanceCount = 0;
}
