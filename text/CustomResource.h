#pragma once
// Access to the "CustomData" resources of the running executable.
#include <cstddef>
#include <cstdint>

constexpr int kLanguageResourceId = 458;
constexpr int kDefaultSettingsResourceId = 474;

// The bytes of resource "CustomData" id of the running executable (FindResourceA with no
// module, LoadResource, LockResource, SizeofResource). They stay mapped for the life of the
// process. False, with data null and size 0, when the resource is missing.
bool findCustomData(int id, const uint8_t*& data, size_t& size);
