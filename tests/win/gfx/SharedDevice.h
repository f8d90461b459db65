#pragma once
// The device that the tests of one GoogleTest program share, and the check that ends the
// program with its reference count at 0.
#include <gtest/gtest.h>

#include "tests/win/gfx/TestDevice.h"

namespace testdevice {

// One device for the tests of a program that share it, made at first use. After the last test
// its pools are emptied and it is released, and that release must be the last reference: a
// pool, a scene object or a test that still holds a buffer, texture or surface of the device
// fails the program there.
inline TestDevice*& SharedSlot() {
  static TestDevice* device = nullptr;
  return device;
}
// The size counts at the first call only.
inline TestDevice& Shared(UINT width = 256, UINT height = 256) {
  TestDevice*& device = SharedSlot();
  if (device == nullptr) device = new TestDevice(width, height);
  return *device;
}

class SharedDeviceRelease : public ::testing::Environment {
 public:
  void TearDown() override {
    TestDevice*& device = SharedSlot();
    if (device == nullptr) return;
    EXPECT_EQ(device->ReleaseDevice(), 0u) << "the shared test device is still referenced";
    delete device;
    device = nullptr;
  }
};
inline ::testing::Environment* const kSharedDeviceRelease =
    ::testing::AddGlobalTestEnvironment(new SharedDeviceRelease);

}  // namespace testdevice
