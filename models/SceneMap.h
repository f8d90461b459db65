#pragma once
// The scene map: the models of the scene, their animations and the placed instances that use
// them, some of them swimming along camera tracks. Loaded once from the map file, updated and
// drawn every frame.
#include <windows.h>
#include <d3d8.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "archive/MediaArchive.h"
#include "models/MapInstances.h"
#include "models/Model.h"
#include "models/SceneFog.h"

class CameraTrackSet;

struct ModelSlot {
  Model model;
  char modelName[MapModelRecord::kNameSize] = {};
  char animationName[MapModelRecord::kNameSize] = {};
  float poseTime = -1.0f;  // the animation time last given to the model (none yet: -1)
};

class SceneMap {
 public:
  static constexpr int kMaxModels = SceneMapFile::kMaxModels;
  static constexpr int kMaxInstances = SceneMapFile::kMaxInstances;

  SceneMap();
  ~SceneMap();
  SceneMap(const SceneMap&) = delete;
  SceneMap& operator=(const SceneMap&) = delete;

  // Reads the map file from the bytes, or with no bytes from the named file on disk (nothing
  // happens when it cannot be opened), and loads its models and animations from the scene
  // archive. Bytes that do not hold a whole map within the capacities leave the map empty.
  // When given, *reason says why the map was refused, or which models and animations were
  // ("; " between them); it is empty when everything read loaded.
  void Load(DevicePools* pools, const char* name, const uint8_t* bytes, size_t size,
            std::string* reason = nullptr);
  void Update(float dt);
  void Draw(IDirect3DDevice8* device);
  // After a Reset of the device: the models write their dynamic buffers again.
  void RestoreDeviceObjects();
  void Release();

  float animationDistance = 120.0f;
  CameraTrackSet* tracks = nullptr;
  // Where the models and animations come from (the scene archive), and its password.
  ArchiveView archive{nullptr, 0};
  const char* password = nullptr;
  // The texture of the second drawing group's stage 1 (the caustic picture of the moment).
  int32_t secondPassTexture = -1;
  // The view the models are culled against (of the projection, set by the scene).
  ViewCone viewCone;
  // The water's colour behind a point as the camera of the frame sees it (set by the scene):
  // every instance drawn fogs into it at its place, and an instance with a fog band of its own
  // fogs into it towards the band's far end. Without it the fog colour in force stays (an
  // instance with a band of its own sets fogColour back after it).
  std::function<uint32_t(gfx::Vec3)> fogColourAt;
  // The fog colour in force around the map's draw, given back after the instances that set
  // their own.
  uint32_t fogColour = kSceneFogColour;

  int32_t instanceCount() const { return file_->instanceCount; }
  int32_t modelCount() const { return file_->modelCount; }
  MapInstance* instances() { return file_->instances; }
  const MapInstance* instances() const { return file_->instances; }
  const SceneMapFile& file() const { return *file_; }
  ModelSlot& slot(int i) { return slots_[i]; }
  // Instances drawn by the last Draw.
  int32_t drawnInstances = 0;

 private:
  DevicePools* pools_ = nullptr;
  void DrawGroup(IDirect3DDevice8* device, int group, const D3DMATRIX& view);
  void SetFogColour(IDirect3DDevice8* device, uint32_t colour);
  uint32_t colourInForce_ = kSceneFogColour;  // during a Draw
  float ClipLength(int modelIndex) const;
  std::unique_ptr<SceneMapFile> file_;
  std::unique_ptr<ModelSlot[]> slots_;
};
