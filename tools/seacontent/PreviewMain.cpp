// seapreview: renders every generated model with the software preview from three sides at
// three animation times, through the model and skeleton readers of the saver.
//   seapreview OUTDIR [MODEL...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "models/Model.h"
#include "tools/seacontent/Content.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Preview.h"

using namespace content;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: seapreview OUTDIR [MODEL...]\n");
    return 2;
  }
  const std::string out = argv[1];
  std::filesystem::create_directories(out);
  std::vector<std::string> only(argv + 2, argv + argc);
  for (GeneratedModel& g : MakeAllModels()) {
    if (!only.empty() && std::find(only.begin(), only.end(), g.name) == only.end()) continue;
    const std::vector<unsigned char> emd = WriteEmd(g.emd);
    Model model;
    std::string reason;
    if (model.Parse(emd.data(), emd.size(), &reason) != kModelOk) {
      std::fprintf(stderr, "%s: %s\n", g.name.c_str(), reason.c_str());
      return 1;
    }
    if (g.animated) {
      const std::vector<unsigned char> esa = WriteEsa(g.esa);
      if (!model.GetSkeleton().Load("", esa.data(), esa.size())) {
        std::fprintf(stderr, "%s: skeleton does not load\n", g.name.c_str());
        return 1;
      }
    }
    std::map<std::string, PreviewTexture> textures;
    for (const ModelTexture& t : g.textures) {
      const bool tga = t.file.size() > 4 && t.file.substr(t.file.size() - 4) == ".tga";
      const std::vector<unsigned char> bytes = tga ? t.picture.EncodeTga() : t.picture.EncodeJpeg(90);
      gfx::Image img;
      gfx::DecodeImage(bytes.data(), bytes.size(), img);
      textures[t.file] = {img.width, img.height, img.pixels, img.hasAlpha};
    }
    const float* lo = model.BoundsMin();
    const float* hi = model.BoundsMax();
    const Vec3 ext(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
    const float radius = 0.5f * Length(ext);
    size_t tris = 0, verts = 0;
    for (int i = 0; i < model.MeshCount(); ++i) {
      tris += model.Mesh(i).faceCount;
      verts += model.Mesh(i).gpuVertexCount;
    }
    std::printf("%-14s meshes %2d  triangles %6zu  vertices %6zu  size %.2f x %.2f x %.2f\n", g.name.c_str(),
                model.MeshCount(), tris, verts, ext.x, ext.y, ext.z);
    const uint32_t clip = model.GetSkeleton().IsLoaded() ? model.GetSkeleton().ClipLength(0) : 0;
    const char* views[3] = {"side", "front", "below"};
    const Vec3 dirs[3] = {Normalize(Vec3(0.25f, 0.25f, -1)), Normalize(Vec3(1, 0.35f, -0.45f)),
                          Normalize(Vec3(-0.5f, -0.8f, -0.6f))};
    for (int t = 0; t < 3; ++t) {
      if (clip) {
        model.SetAnimTime(float(clip) * float(t) / 3.0f + 1.0f);
        model.SkinVertices();
      }
      for (int v = 0; v < 3; ++v) {
        PreviewCanvas canvas(320, 240);
        canvas.Clear({15 / 255.0f, 136 / 255.0f, 200 / 255.0f, 1});
        const Vec3 centre((hi[0] + lo[0]) / 2, (hi[1] + lo[1]) / 2, (hi[2] + lo[2]) / 2);
        const float dist = radius * 1.9f;
        canvas.SetView(centre + dirs[v] * dist, centre);
        canvas.SetFog(20.0f * radius / 8, 150.0f * radius / 8);
        for (int i = 0; i < model.MeshCount(); ++i) {
          const ModelMesh& m = model.Mesh(i);
          PreviewTriangleSet set;
          for (const MeshVertex& mv : m.gpuVertices) {
            set.positions.push_back({mv.x, mv.y, mv.z});
            set.normals.push_back({mv.nx, mv.ny, mv.nz});
            set.uvs.push_back({mv.u, mv.v});
          }
          for (uint16_t k : m.gpuIndices) set.indices.push_back(k);
          if (m.materialIndex >= 0) {
            std::string path = model.Material(m.materialIndex).texturePath;
            path = path.substr(path.find('\\') + 1);
            auto it = textures.find(path);
            if (it != textures.end()) set.texture = &it->second;
          }
          set.alphaTest = m.alpha;
          canvas.Draw(set);
        }
        char name[256];
        std::snprintf(name, sizeof name, "%s/%s-%s-t%d.png", out.c_str(), g.name.c_str(), views[v], t);
        WriteFile(name, canvas.ToPicture().EncodePng());
      }
    }
  }
  return 0;
}
