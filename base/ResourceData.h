#pragma once
// The one way into the resources of a module: every subsystem that reads bytes carried by
// the executable (texts, archives, pictures, music, the audio library) goes through here.
#include <cstddef>
#include <cstdint>

// Read-only bytes of one resource. They belong to the loaded module and stay valid while it
// is loaded (for the executable: the life of the process).
struct ResourceData {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool found() const { return data != nullptr; }
  bool empty() const { return data == nullptr || size == 0; }
};

// The resource of numeric id `id` and type name `type` ("MediaData", "CustomData", ...; see
// resources/ResourceIds.h) in `module`, a module handle (null: the executable): FindResourceA,
// LoadResource, LockResource, SizeofResource. A missing or unloadable resource gives
// {null, 0}; a resource of no bytes may give a non-null pointer and size 0.
ResourceData findResourceData(int id, const char* type, const void* module = nullptr);
