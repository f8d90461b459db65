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
#include <vector>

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

  // Further devices that draw the same map (another screen each): every model of the map is
  // loaded again into that device's pools, culled against that device's view cone; the
  // instances, their tracks and animation times stay the map's one simulation. The device's
  // number for Draw (1, 2, ...; 0 is the device of Load), or -1 when the map was not loaded.
  // An instance's pose that one device's copy of its model was skinned to is taken over by
  // the others (Model::CopyPose) instead of being skinned again.
  int AddDevice(DevicePools* pools, const ViewCone& cone);
  void SetViewCone(int device, const ViewCone& cone);
  void Draw(IDirect3DDevice8* device, int deviceNumber);
  void RestoreDeviceObjects(int deviceNumber);
  // A further device's models, before its pools are emptied; its number is not given again.
  void ReleaseDevice(int deviceNumber);
  int DeviceCount() const { return 1 + static_cast<int>(devices_.size()); }
  ModelSlot& slot(int device, int i) { return SlotsOf(device)[i]; }
  // Models skinned by the last Draws (every device) and poses taken over from another device.
  int32_t skinnings = 0;
  int32_t poseCopies = 0;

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
  struct DeviceSlots {
    DevicePools* pools = nullptr;
    ViewCone cone;
    std::unique_ptr<ModelSlot[]> slots;
  };
  DevicePools* pools_ = nullptr;
  void LoadModels(ModelSlot* slots, DevicePools* pools, std::string* reason);
  ModelSlot* SlotsOf(int device);
  DevicePools* PoolsOf(int device);
  const Model* PosedElsewhere(int device, int modelIndex, float animTime);
  void DrawGroup(IDirect3DDevice8* device, int deviceNumber, int group, const D3DMATRIX& view);
  void SetFogColour(IDirect3DDevice8* device, uint32_t colour);
  uint32_t colourInForce_ = kSceneFogColour;  // during a Draw
  float ClipLength(int modelIndex) const;
  std::unique_ptr<SceneMapFile> file_;
  std::unique_ptr<ModelSlot[]> slots_;
  std::vector<DeviceSlots> devices_;  // devices 1, 2, ...; an emptied one keeps its place
  bool loaded_ = false;
};
