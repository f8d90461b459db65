/*
 * Holds a scene map, its models and its moving instances, and draws them on one or more devices.
 * Load parses the map and fills the model slots of device 0; AddDevice then loads the same models
 * again for a further device. Update steps the one list of instances that the devices share, and
 * Draw shows it through the slots, pools and view cone of the device asked for. Device 0 uses
 * slots_, pools_ and viewCone, and device n from 1 uses devices_[n - 1]. The archive and password
 * have to be set before Load, since models, animations and textures are extracted with them.
 */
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

// Success depends on the map alone: a model or animation that fails to load only adds to reason,
// so text in reason does not mean that the load failed.
void SceneMap::Load(DevicePools* pools, const char* name, const uint8_t* bytes, size_t size,
                    std::string* reason) {
  pools_ = pools;
  loaded_ = false;
  if (reason) reason->clear();
  std::vector<uint8_t> fromDisk;
  if (!bytes) {
    if (!ReadFileBytes(name, fromDisk)) {
      if (reason) *reason = std::string("cannot open \"") + (name ? name : "") + "\"";
      return;
    }
    // bytes now points into fromDisk, which therefore has to live until the parser is done.
    bytes = fromDisk.data();
    size = fromDisk.size();
  }
  if (!ParseSceneMap(bytes, size, *file_, reason)) {
    // Zero counts keep a half-parsed map from being updated or drawn.
    file_->modelCount = file_->instanceCount = 0;
    return;
  }
  loaded_ = true;
  LoadModels(slots_.get(), pools, reason);
}

// Fills one device's set of slots. An entry that cannot be extracted passes without a message; one
// that is extracted but fails to load is reported by name, the messages joined with "; ".
void SceneMap::LoadModels(ModelSlot* slots, DevicePools* pools, std::string* reason) {
  std::string why;
  std::vector<uint8_t> entry;
  for (int i = 0; i < file_->modelCount; ++i) {
    ModelSlot& slot = slots[i];
    std::memcpy(slot.modelName, file_->models[i].model, sizeof slot.modelName);
    std::memcpy(slot.animationName, file_->models[i].animation, sizeof slot.animationName);
    // reason is tested last, so a null reason, as AddDevice passes, only drops the message and the
    // model is still loaded.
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

// Buffers and textures belong to one device's pools, so the models are loaded anew from the
// archive, which must still be usable. The returned number is the list's new size: the first added
// device is 1.
int SceneMap::AddDevice(DevicePools* pools, const ViewCone& cone) {
  if (!loaded_) return -1;
  DeviceSlots added;
  added.pools = pools;
  added.cone = cone;
  added.slots = std::make_unique<ModelSlot[]>(kMaxModels);
  LoadModels(added.slots.get(), pools, nullptr);
  devices_.push_back(std::move(added));
  return static_cast<int>(devices_.size());
}

void SceneMap::SetViewCone(int device, const ViewCone& cone) {
  if (device == 0) viewCone = cone;
  else if (device > 0 && device <= static_cast<int>(devices_.size())) devices_[device - 1].cone = cone;
}

// Numbers out of range fall back to device 0, so callers that must not draw with the wrong slots
// check the number first. A released device gives null.
ModelSlot* SceneMap::SlotsOf(int device) {
  if (device <= 0 || device > static_cast<int>(devices_.size())) return slots_.get();
  return devices_[device - 1].slots.get();
}

DevicePools* SceneMap::PoolsOf(int device) {
  if (device <= 0 || device > static_cast<int>(devices_.size())) return pools_;
  return devices_[device - 1].pools;
}

// Looks for another device whose copy of the model already holds this exact pose. Equality of
// floats is enough, because poseTime is copied from an instance's animTime and not computed. A
// copy with skinning pending does not count, as its vertices do not show that time yet.
const Model* SceneMap::PosedElsewhere(int device, int modelIndex, float animTime) {
  for (int d = 0; d < DeviceCount(); ++d) {
    if (d == device || (d > 0 && !devices_[d - 1].slots)) continue;
    const ModelSlot& other = SlotsOf(d)[modelIndex];
    if (other.poseTime == animTime && !other.model.SkinPending() &&
        other.model.GetSkeleton().IsLoaded())
      return &other.model;
  }
  return nullptr;
}

// Reads the slots of device 0, which serve for all devices, and clip 0 only. -1 means that no
// length is known.
float SceneMap::ClipLength(int modelIndex) const {
  if (modelIndex < 0 || modelIndex >= kMaxModels) return -1.0f;
  const Skeleton& skeleton = slots_[modelIndex].model.GetSkeleton();
  return skeleton.IsLoaded() ? static_cast<float>(skeleton.ClipLength(0)) : -1.0f;
}

// One call serves the draws of all devices; a call for each of them would count dt more than once.
void SceneMap::Update(float dt) {
  UpdateInstances(file_->instances, file_->instanceCount, tracks, dt,
                  [this](int model) { return ClipLength(model); });
}

void SceneMap::Draw(IDirect3DDevice8* device) { Draw(device, 0); }

void SceneMap::Draw(IDirect3DDevice8* device, int deviceNumber) {
  drawnInstances = 0;
  if (deviceNumber < 0 || deviceNumber >= DeviceCount() ||
      (deviceNumber > 0 && !devices_[deviceNumber - 1].slots))
    return;
  D3DMATRIX view;
  device->GetTransform(D3DTS_VIEW, &view);
  // Assumes that the device's fog colour is fogColour on entry. If another colour is in force,
  // SetFogColour may skip a change that is needed.
  colourInForce_ = fogColour;
  DevicePools* pools = PoolsOf(deviceNumber);
  if (pools) pools->textures.Bind(1, -1);
  DrawGroup(device, deviceNumber, 0, view);
  if (pools) pools->textures.Bind(1, secondPassTexture);
  DrawGroup(device, deviceNumber, 1, view);
  SetFogColour(device, fogColour);
}

// Code that sets D3DRS_FOGCOLOR directly must also store the colour in colourInForce_, as
// DrawGroup does, or this test compares with a stale value.
void SceneMap::SetFogColour(IDirect3DDevice8* device, uint32_t colour) {
  if (colour == colourInForce_) return;
  device->SetRenderState(D3DRS_FOGCOLOR, colour);
  colourInForce_ = colour;
}

// Instances share one Model for each modelIndex, so height, position, rotation and cone are set
// again for every instance before it is tested and drawn. Nothing may rely on values left by the
// one before.
void SceneMap::DrawGroup(IDirect3DDevice8* device, int deviceNumber, int group,
                         const D3DMATRIX& d3dView) {
  const gfx::Matrix4& view = reinterpret_cast<const gfx::Matrix4&>(d3dView);
  ModelSlot* slots = SlotsOf(deviceNumber);
  const ViewCone& cone = deviceNumber == 0 ? viewCone : devices_[deviceNumber - 1].cone;
  for (int i = 0; i < file_->instanceCount; ++i) {
    MapInstance& inst = file_->instances[i];
    if (inst.group != group) continue;
    if (inst.oneShot && !inst.active) continue;
    Model& model = slots[inst.modelIndex].model;
    model.FitToHeight(inst.height);
    const float z = ViewDepth(view, inst.position);
    // A cullDepth of -1 means no limit. The distance counts in both directions: with a limit of
    // 50, depths of 60 and -60 are both skipped.
    if (inst.cullDepth != -1.0f && std::fabs(z) > inst.cullDepth) continue;
    const bool onTrack = inst.trackIndex != -1;
    const gfx::Vec3 at = onTrack ? inst.trackPosition - inst.trackOffset : inst.position;
    model.SetPosition(at.x, at.y, at.z);
    if (onTrack) {
      model.SetAngles(0.0f, inst.yaw, -inst.pitch);
      gfx::Matrix4 rotation;
      // With row vectors the left matrix applies first: the model is turned by its own placement,
      // then into the direction of the track.
      gfx::MatrixMultiply(&rotation, &inst.placement, &model.RotationMatrix());
      model.SetRotationMatrix(rotation);
    } else {
      model.SetRotationMatrix(inst.placement);
    }
    // Culling before submission: an instance of which the model would draw no mesh costs no
    // call to the device (its transform, alpha states and fog band), nor a skinning.
    model.SetViewCone(cone);
    if (!model.AnyMeshVisible(view)) continue;
    const uint32_t water = fogColourAt ? fogColourAt(at) : fogColour;
    const InstanceFog fog = FogForInstance(z, inst.fogStart, inst.fogEnd, water);
    if (fog.set) {
      // SetRenderState takes a DWORD, so the float's bits are passed, not its rounded value: 20.0f
      // goes in as 0x41A00000.
      device->SetRenderState(D3DRS_FOGSTART, FloatBits(fog.start));
      device->SetRenderState(D3DRS_FOGEND, FloatBits(fog.end));
      device->SetRenderState(D3DRS_FOGCOLOR, fog.colour);
      colourInForce_ = fog.colour;
    } else {
      SetFogColour(device, water);
    }
    // Instances of one model share its skinned buffers: one that shows the pose the buffers
    // already hold (a school swimming in step) does not skin them again, and a pose another
    // device's copy of the model holds is taken over from it.
    ModelSlot& slot = slots[inst.modelIndex];
    // poseTime alone is not enough: it is stored below even if Draw then leaves the skinning
    // pending, and the second test makes the next instance try again.
    if (slot.poseTime != inst.animTime || model.SkinPending()) {
      const Model* posed = DeviceCount() > 1 ? PosedElsewhere(deviceNumber, inst.modelIndex, inst.animTime) : nullptr;
      if (posed && model.CopyPose(*posed)) {
        poseCopies += 1;
      } else {
        model.SetAnimTime(inst.animTime);
      }
      slot.poseTime = inst.animTime;
    }
    // Draw may skin or may put it off, so the flag is read before and after to count only the
    // skinnings that took place.
    const bool pending = model.SkinPending();
    model.Draw(device);
    if (pending && !model.SkinPending()) skinnings += 1;
    drawnInstances += 1;
    // Instances without a band of their own expect the scene's range, so it is put back before the
    // next one.
    if (inst.fogStart != -1.0f) {
      device->SetRenderState(D3DRS_FOGSTART, FloatBits(kSceneFogStart));
      device->SetRenderState(D3DRS_FOGEND, FloatBits(kSceneFogEnd));
      device->SetRenderState(D3DRS_FOGCOLOR, fogColour);
      colourInForce_ = fogColour;
    }
  }
}

void SceneMap::RestoreDeviceObjects() { RestoreDeviceObjects(0); }

void SceneMap::RestoreDeviceObjects(int deviceNumber) {
  if (deviceNumber < 0 || deviceNumber >= DeviceCount()) return;
  ModelSlot* slots = SlotsOf(deviceNumber);
  if (!slots) return;
  for (int i = 0; i < file_->modelCount; ++i) slots[i].model.RestoreDeviceObjects();
}

// Device 0 is refused here and goes only with Release. The emptied entry stays in devices_, so the
// numbers of later devices do not shift; its null slots make Draw and RestoreDeviceObjects return
// early.
void SceneMap::ReleaseDevice(int deviceNumber) {
  if (deviceNumber <= 0 || deviceNumber > static_cast<int>(devices_.size())) return;
  DeviceSlots& d = devices_[deviceNumber - 1];
  if (d.slots) {
    for (int i = 0; i < kMaxModels; ++i) d.slots[i].model.Release();
  }
  d.slots.reset();
  d.pools = nullptr;
}

// The models of every device are released before the list is cleared. With the counts at zero,
// Update and Draw find no instances, and AddDevice returns -1 until the next successful Load.
void SceneMap::Release() {
  for (int i = 0; i < kMaxModels; ++i) slots_[i].model.Release();
  for (int d = 1; d <= static_cast<int>(devices_.size()); ++d) ReleaseDevice(d);
  devices_.clear();
  loaded_ = false;
  file_->modelCount = 0;
  file_->instanceCount = 0;
}
