#pragma once
// What one Direct3D device draws from: its geometry pool and its texture store. The object
// that owns the device owns its pools (the saver's application, a test, a tool), attaches them
// once the device exists and empties them before it releases the device. Every device object
// (a model, the sea bottom, an effect) is made with the pools of its device and keeps them.
#include <windows.h>
#include <d3d8.h>

#include "gfx/GeometryPool.h"
#include "gfx/TextureStore.h"

struct DevicePools {
  GeometryPool geometry;
  TextureStore textures;

  IDirect3DDevice8* device() const { return geometry.Device(); }

  void Attach(IDirect3D8* d3d, IDirect3DDevice8* dev, D3DFORMAT backBufferFormat, HWND owner) {
    textures.Init(d3d, dev, backBufferFormat, owner);
    geometry.AttachDevice(dev);
  }
  // Releases every texture and buffer and forgets the device: afterwards nothing of the pools
  // holds a reference on it.
  void ReleaseAll() {
    textures.Clear();
    geometry.ReleaseAll();
  }
};
