// vellmargallery OUTDIR [MODEL...]: draws every model of the scene archive (every entry
// "Meshes\*.EMD", with its animation and textures) through Model::Load, LoadTextures and Draw
// on a real Direct3D 8 device, lit and fogged as the scene draws its models, from three sides
// at three times of its animation, into OUTDIR/<model>-<view>-t<time>.png. Prints one line
// per model: name, meshes, triangles, vertices. Models that the scene map draws with the
// caustics get the first caustic picture on their second stage.
#include <windows.h>
#include <d3d8.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ArchivePassword.h"
#include "archive/MediaArchive.h"
#include "archive/MediaResource.h"
#include "gfx/Matrix.h"
#include "gfx/DevicePools.h"
#include "models/MapInstances.h"
#include "models/Model.h"
#include "resources/ResourceIds.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

namespace {

// Shared by the window's client area, the back buffer and the aspect ratio of the projection, so
// one change here keeps the three in step.
constexpr UINT kWidth = 400, kHeight = 300;
// Serves both as the fog colour and as the clear colour, so fogged surfaces fade into the
// background instead of standing out against it.
constexpr D3DCOLOR kFog = 0xFF0F88C8;

// SetRenderState takes a DWORD, but the fog distances are read as floats, so the bit pattern is
// passed rather than the converted number: 20.0f goes in as 0x41A00000, not as 20.
DWORD FloatBits(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}

struct V3 {
  float x, y, z;
};
V3 Sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// The vector must have a length above zero, since that length is the divisor.
V3 Norm(V3 a) {
  const float l = std::sqrt(Dot(a, a));
  return {a.x / l, a.y / l, a.z / l};
}

// Left-handed view matrix for row vectors: right, up and forward fill the columns and the last row
// moves the eye to the origin. With the eye at (0, 0, -5) looking at the origin, forward is (0, 0,
// 1), right (1, 0, 0), up (0, 1, 0) and _43 is 5, so the target lies 5 units ahead.
D3DMATRIX LookAt(V3 eye, V3 at) {
  const V3 f = Norm(Sub(at, eye));
  V3 up{0, 1, 0};
  // Looking almost straight up or down, the cross product with the y axis nearly vanishes and Norm
  // would divide by almost nothing, so the z axis takes over as the up hint.
  if (std::fabs(Dot(up, f)) > 0.999f) up = {0, 0, 1};
  const V3 r = Norm(Cross(up, f));
  // No Norm is needed: f and r are unit vectors at right angles, so their cross product already
  // has length 1.
  const V3 u = Cross(f, r);
  D3DMATRIX m = {};
  m._11 = r.x, m._12 = u.x, m._13 = f.x;
  m._21 = r.y, m._22 = u.y, m._23 = f.y;
  m._31 = r.z, m._32 = u.z, m._33 = f.z;
  m._41 = -Dot(eye, r), m._42 = -Dot(eye, u), m._43 = -Dot(eye, f), m._44 = 1;
  return m;
}

// The scene's fixed device state for models: fog, light, material, projection, stages.
void SceneState(IDirect3DDevice8* d) {
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // The second texture uses the first coordinate set, so the caustics follow the mesh's own
  // texture mapping.
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  d->SetRenderState(D3DRS_FOGSTART, FloatBits(20.0f));
  d->SetRenderState(D3DRS_FOGEND, FloatBits(150.0f));
  // Vertex fog is off so that the table fog below works per pixel. It is linear between the two
  // distances above: halfway, at 85, a pixel is half fog colour.
  d->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  d->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  d->SetRenderState(D3DRS_FOGCOLOR, kFog);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Alpha comes from the diffuse colour alone; the texture's alpha channel has no part in it.
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  // Ends the texture cascade after stage 0. Main switches stage 1 back on for caustic models, so
  // that must come after this call.
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  for (DWORD s = 0; s < 4; ++s) {
    d->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
  }
  // With GREATEREQUAL below, a pixel passes the alpha test from 64 of 255 upwards. This function
  // sets the comparison but does not enable the test.
  d->SetRenderState(D3DRS_ALPHAREF, 64);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_LIGHTING, TRUE);
  d->SetRenderState(D3DRS_FOGENABLE, TRUE);
  d->SetRenderState(D3DRS_AMBIENT, 0xFF909090);
  D3DMATERIAL8 mat = {};
  mat.Diffuse = {0.9f, 0.9f, 0.9f, 0.9f};
  mat.Ambient = {0.75f, 0.75f, 0.75f, 0.75f};
  mat.Specular = {1, 1, 1, 1};
  mat.Power = 250;
  d->SetMaterial(&mat);
  D3DLIGHT8 light = {};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {0.8f, 0.8f, 0.8f, 0};
  light.Specular = {0.91f, 0.91f, 0.91f, 0};
  light.Ambient = {0.25f, 0.25f, 0.25f, 0};
  light.Direction = {-0.25f, -0.5f, 0.1f};
  light.Range = 500;
  light.Attenuation0 = 1;
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  D3DMATRIX proj = {};
  // The cotangent of 33 degrees, about 1.54. Scaled by 300/400, the horizontal factor is about
  // 1.155; times half the picture's size, 200 and 150 pixels, both come to about 231.
  const float s = 1.0f / std::tan(0.57595865f);
  proj._11 = s * float(kHeight) / float(kWidth);  // square pixels in the gallery
  proj._22 = s;
  proj._33 = 100.0f / (100.0f - 0.05f);
  proj._34 = 1;
  proj._43 = -0.05f * 100.0f / (100.0f - 0.05f);
  proj._44 = 1;
  d->SetTransform(D3DTS_PROJECTION, &proj);
  D3DMATRIX id = {};
  id._11 = id._22 = id._33 = id._44 = 1;
  d->SetTransform(D3DTS_WORLD, &id);
  d->SetVertexShader(0x152);
}

// Reads the back buffer, so it has to run after EndScene and before Present. Returns false if the
// buffer cannot be fetched or locked, or the file cannot be written; the surface is released once
// it has been obtained, even when the lock fails.
bool SavePng(IDirect3DDevice8* device, const std::string& path) {
  IDirect3DSurface8* surface = nullptr;
  if (FAILED(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface))) return false;
  D3DSURFACE_DESC desc;
  surface->GetDesc(&desc);
  D3DLOCKED_RECT rect;
  std::vector<unsigned char> rgb(size_t(desc.Width) * desc.Height * 3);
  bool ok = SUCCEEDED(surface->LockRect(&rect, nullptr, D3DLOCK_READONLY));
  if (ok) {
    for (UINT y = 0; y < desc.Height; ++y) {
      // Rows are found through Pitch, which may be larger than the visible row because of padding.
      const unsigned char* row = static_cast<const unsigned char*>(rect.pBits) + size_t(y) * size_t(rect.Pitch);
      for (UINT x = 0; x < desc.Width; ++x) {
        uint32_t p;
        // 16-bit pixels are stretched to the full byte range: a 5-bit 31 becomes 255 and 16
        // becomes 131. Other formats are read as 32 bits with red in bits 16 to 23, the layout
        // that p has in both branches.
        if (desc.Format == D3DFMT_R5G6B5) {
          const uint16_t v = reinterpret_cast<const uint16_t*>(row)[x];
          p = ((v >> 11) * 255 / 31) << 16 | (((v >> 5) & 63) * 255 / 63) << 8 | ((v & 31) * 255 / 31);
        } else {
          p = reinterpret_cast<const uint32_t*>(row)[x];
        }
        unsigned char* o = &rgb[(size_t(y) * desc.Width + x) * 3];
        o[0] = (unsigned char)(p >> 16), o[1] = (unsigned char)(p >> 8), o[2] = (unsigned char)p;
      }
    }
    surface->UnlockRect();
  }
  surface->Release();
  return ok && stbi_write_png(path.c_str(), int(desc.Width), int(desc.Height), 3, rgb.data(), int(desc.Width) * 3) != 0;
}

}  // namespace

// Returns 2 for missing arguments and 1 when Direct3D or the device is unavailable. Later failures
// of single models or pictures are counted and the run goes on, ending in 1 if there were any.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: vellmargallery OUTDIR [MODEL...]\n");
    return 2;
  }
  const std::string out = argv[1];
  // An empty list means no filter. Names must match exactly, including case, without folder or
  // extension.
  std::vector<std::string> only(argv + 2, argv + argc);
  // The result is ignored because the folder may already exist. Only the last path component is
  // created, so its parent must be there.
  CreateDirectoryA(out.c_str(), nullptr);

  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "VellmarGallery";
  RegisterClassA(&wc);
  RECT r = {0, 0, LONG(kWidth), LONG(kHeight)};
  // Grows the rectangle by the frame and title bar so that the client area, not the whole window,
  // has the back buffer's size.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  HWND window = CreateWindowA("VellmarGallery", "gallery", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, r.right - r.left,
                              r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  // Loaded at run time, so a missing DLL or entry point leaves create null and ends in the message
  // below.
  HMODULE library = LoadLibraryA("d3d8.dll");
  using CreateFn = IDirect3D8*(WINAPI*)(UINT);
  auto create = library ? reinterpret_cast<CreateFn>(reinterpret_cast<void*>(GetProcAddress(library, "Direct3DCreate8"))) : nullptr;
  IDirect3D8* d3d = create ? create(220) : nullptr;
  if (!window || !d3d) {
    std::fprintf(stderr, "vellmargallery: no Direct3D\n");
    return 1;
  }
  D3DDISPLAYMODE mode;
  d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
  D3DPRESENT_PARAMETERS pp = {};
  pp.BackBufferWidth = kWidth;
  pp.BackBufferHeight = kHeight;
  // A windowed device takes the desktop's format here, which also decides the branch SavePng uses
  // to read pixels.
  pp.BackBufferFormat = mode.Format;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.hDeviceWindow = window;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  // SavePng locks the back buffer directly; without this flag the lock is refused.
  pp.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  IDirect3DDevice8* device = nullptr;
  if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp,
                               &device))) {
    std::fprintf(stderr, "vellmargallery: no device\n");
    return 1;
  }
  DevicePools pools;
  pools.Attach(d3d, device, mode.Format, window);

  const ArchiveView view = openMediaResource(IDR_SCENE_ARCHIVE);
  ArchiveEntryInfo* list = nullptr;
  listEntries(view, &list);
  std::vector<std::string> names;
  for (ArchiveEntryInfo* e = list; e; e = e->next) {
    const std::string n = e->name;
    // 11 is the 7 characters of the folder prefix plus the 4 of the extension, so a bare
    // "Meshes\.EMD" is passed over and "Meshes\Crab.EMD" gives "Crab". The names are copies, so
    // the list can be freed afterwards.
    if (n.size() > 11 && n.compare(0, 7, "Meshes\\") == 0 && n.compare(n.size() - 4, 4, ".EMD") == 0)
      names.push_back(n.substr(7, n.size() - 11));
  }
  freeEntryList(list);

  // Models the scene map draws in its second group get the bottom's caustic picture on
  // stage 1, as in the scene.
  std::set<std::string> causticModels;
  // Stays -1 if the picture cannot be extracted, and the models are then drawn without caustics.
  int caustic = -1;
  {
    std::vector<uint8_t> bytes;
    static SceneMapFile map;
    if (extractEntry(view, "Data\\Map.emp", kArchivePassword, bytes) && ParseSceneMap(bytes.data(), bytes.size(), map))
      for (int i = 0; i < map.instanceCount; ++i)
        if (map.instances[i].group == 1) {
          std::string m = map.models[map.instances[i].modelIndex].model;
          // Cuts the same 7 and 4 characters as the mesh names above, so that the lookup by name
          // in the drawing loop matches.
          if (m.size() > 11) causticModels.insert(m.substr(7, m.size() - 11));
        }
    if (extractEntry(view, "Texture\\caust00.tga", kArchivePassword, bytes))
      caustic = pools.textures.Load(bytes.data(), UINT(bytes.size()), "Texture\\caust00.tga");
  }

  int failures = 0;
  for (const std::string& name : names) {
    if (!only.empty()) {
      bool wanted = false;
      for (const std::string& o : only) wanted = wanted || o == name;
      if (!wanted) continue;
    }
    std::vector<uint8_t> emd, esa;
    extractEntry(view, ("Meshes\\" + name + ".EMD").c_str(), kArchivePassword, emd);
    static Model* models[64];
    static int modelCount = 0;
    Model* model = models[modelCount++ % 64] = new Model();
    if (model->Load(name.c_str(), emd.data(), emd.size(), &pools) != kModelOk) {
      std::fprintf(stderr, "%s: does not load\n", name.c_str());
      ++failures;
      continue;
    }
    model->LoadTextures();
    // The animation is optional: without one the model is still drawn, with a clip length of 0.
    if (extractEntry(view, ("Meshes\\" + name + ".ESA").c_str(), kArchivePassword, esa))
      model->GetSkeleton().Load(name.c_str(), esa.data(), esa.size());
    int tris = 0, verts = 0;
    for (int i = 0; i < model->MeshCount(); ++i) {
      tris += model->Mesh(i).faceCount;
      verts += model->Mesh(i).gpuVertexCount;
    }
    std::printf("%s\t%d\t%d\t%d\n", name.c_str(), model->MeshCount(), tris, verts);
    std::fflush(stdout);
    // Every model drawn at a common size: its box's diagonal 12 units, at the origin.
    const float* lo = model->BoundsMin();
    const float* hi = model->BoundsMax();
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    const float diagonal = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Gives the height that belongs to a diagonal of 12. A box of 6 x 2 x 3 has diagonal 7, so its
    // height of 2 becomes 24/7, about 3.43. The box must not be a single point, as the diagonal is
    // the divisor.
    const float height = dy * 12.0f / diagonal;
    model->SetAnimationDistance(1000.0f);
    model->FitToHeight(height);
    model->SetPosition(0, 0, 0);
    model->SetAngles(0, 0, 0);
    const uint32_t clip = model->GetSkeleton().IsLoaded() ? model->GetSkeleton().ClipLength(0) : 0;
    const struct {
      const char* name;
      V3 eye;
    } views[3] = {{"side", {2.0f, 1.6f, -8.6f}}, {"front", {8.2f, 2.9f, -3.7f}}, {"below", {-3.7f, -7.0f, -4.9f}}};
    for (int t = 0; t < 3; ++t)
      for (int v = 0; v < 3; ++v) {
        // Set afresh for each picture, which also clears the stage 1 setup left by a caustic model
        // before it.
        SceneState(device);
        if (caustic >= 0 && causticModels.count(name)) {
          // Multiplies the result of stage 0 by the caustic picture, so its dark parts darken the
          // model.
          device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
          device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
          device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
          pools.textures.Bind(1, caustic);
        } else {
          pools.textures.Bind(1, -1);
        }
        const D3DMATRIX viewMatrix = LookAt(views[v].eye, {0, 0, 0});
        device->SetTransform(D3DTS_VIEW, &viewMatrix);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kFog, 1.0f, 0);
        device->BeginScene();
        // Samples the start, one third and two thirds of the clip, each plus 1: a length of 3000
        // gives 1, 1001 and 2001. With length 0 the three times are all 1.
        model->SetAnimTime(float(clip) * float(t) / 3.0f + 1.0f);
        model->Draw(device);
        device->EndScene();
        const std::string path = out + "/" + name + "-" + views[v].name + "-t" + std::to_string(t) + ".png";
        if (!SavePng(device, path)) ++failures;
        device->Present(nullptr, nullptr, nullptr, nullptr);
      }
  }
  // The pools hold resources made on the device, so they are emptied before the device goes, and
  // the device before the Direct3D object.
  pools.ReleaseAll();
  device->Release();
  d3d->Release();
  DestroyWindow(window);
  return failures == 0 ? 0 : 1;
}
