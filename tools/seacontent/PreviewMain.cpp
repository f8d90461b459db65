// seapreview: renders every generated model with the software preview from three sides at
// three animation times, through the model and skeleton readers of the saver.
//   seapreview OUTDIR [MODEL...]
//   seapreview --scene OUTDIR [VIEWS PER SEGMENT]   views along every camera track
//   seapreview --life [LISTS] [SECONDS PER LOOK] [-v] [--square]   creatures in view and triangles
//                                                  per shot (--square: the projection before the
//                                                  aspect was corrected)
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gfx/Image.h"
#include "models/BottomGrid.h"
#include "models/Model.h"
#include "models/CameraTrackSet.h"
#include "tools/seacontent/Pictures.h"
#include "tools/seacontent/Scene.h"
#include "tools/seacontent/Content.h"
#include "tools/seacontent/Models.h"
#include "tools/seacontent/Preview.h"
#include "tools/seacontent/PreviewLife.h"

using namespace content;

namespace {

// Pictures are encoded and then decoded again, so the preview shows JPEG losses and takes the
// alpha flag from the decoded image.
PreviewTexture Decode(const std::vector<unsigned char>& bytes) {
  gfx::Image img;
  gfx::DecodeImage(bytes.data(), bytes.size(), img);
  return {img.width, img.height, img.pixels, img.hasAlpha};
}

// Views along every camera track of the scene, drawn with the bottom and every instance at
// its place (swimming ones at the start of their tracks).
int SceneViews(const std::string& out, int perSegment) {
  std::filesystem::create_directories(out);
  std::vector<GeneratedModel> gen = MakeAllModels();
  const Scene scene = MakeScene(gen);
  // The triangle sets keep pointers into this map. Map elements stay where they are when others
  // are inserted; a vector that grew would leave those pointers dangling.
  std::map<std::string, PreviewTexture> textures;
  std::vector<std::unique_ptr<Model>> models;
  for (GeneratedModel& g : gen) {
    for (const ModelTexture& t : g.textures) {
      // The ending is compared with case. Everything that does not end in .tga goes through JPEG,
      // which has no alpha channel.
      const bool tga = t.file.size() > 4 && t.file.substr(t.file.size() - 4) == ".tga";
      textures[t.file] = Decode(tga ? t.picture.EncodeTga() : t.picture.EncodeJpeg(88));
    }
    const std::vector<unsigned char> emd = WriteEmd(g.emd);
    models.push_back(std::make_unique<Model>());
    models.back()->Parse(emd.data(), emd.size());
  }
  const PreviewTexture ground = Decode(MakeGround().EncodeJpeg(90));
  // The bottom as the saver builds it.
  const std::vector<unsigned char> eld = WriteEld(scene.bottom);
  BottomGrid grid;
  grid.Parse(eld.data(), eld.size());
  PreviewTriangleSet bottom;
  // The vertices already form a plain triangle list, so the indices just count up. The cell test
  // further down relies on six consecutive vertices per cell.
  for (const MeshVertex& v : grid.BuildVertices()) {
    bottom.indices.push_back(uint32_t(bottom.positions.size()));
    bottom.positions.push_back({v.x, v.y, v.z});
    bottom.normals.push_back({v.nx, v.ny, v.nz});
    bottom.uvs.push_back({v.u, v.v});
  }
  bottom.texture = &ground;
  const std::vector<unsigned char> evd = WriteEvd(scene.tracks);
  static CameraTrackSet tracks;
  tracks.LoadTracks("", evd.data(), evd.size());
  // Every instance in world space.
  std::vector<PreviewTriangleSet> sets;
  // What the visibility test needs for one mesh. culls[i] belongs to sets[i], so the two lists
  // must always grow together.
  struct Cull {
    Vec3 centre;
    float radius, cullDepth;
    Vec3 instance;
    int model;
  };
  std::vector<Cull> culls;
  for (const EmpInstance& in : scene.map.instances) {
    Model& m = *models[size_t(in.model)];
    m.FitToHeight(in.height);
    Vec3 pos = in.position;
    gfx::Matrix4 rot;
    // Copies the raw elements between the two matrix types, which works only while both store a 4
    // x 4 matrix in the same layout.
    std::memcpy(rot.m, in.placement.m, sizeof rot.m);
    if (in.track >= 0) {
      // The parameter runs backwards, from 1 at the start of a segment to 0 at its end, so 0.99 is
      // a point slightly ahead.
      const gfx::Vec3 a = tracks.PointOn(in.track, 0, 1.0f), b = tracks.PointOn(in.track, 0, 0.99f);
      pos = Vec3(a.x, a.y, a.z) - in.trackOffset;
      // A yaw of 0 is for swimming along +x, and a course along +z gives 90 degrees. This heading
      // replaces the placement, and the slope of the track is left out.
      const float yaw = std::atan2(b.z - a.z, b.x - a.x);
      const Mat4 y = Mat4::RotationY(yaw);
      std::memcpy(rot.m, y.m, sizeof rot.m);
    }
    m.SetPosition(pos.x, pos.y, pos.z);
    m.SetRotationMatrix(rot);
    const gfx::Matrix4& w = m.WorldMatrix();
    Mat4 world;
    std::memcpy(world.m, w.m, sizeof world.m);
    for (int i = 0; i < m.MeshCount(); ++i) {
      const ModelMesh& mesh = m.Mesh(i);
      PreviewTriangleSet set;
      // Vertices are moved to world space right away, because the next instance of the same model
      // overwrites its height, position and rotation.
      for (const MeshVertex& v : mesh.gpuVertices) {
        set.positions.push_back(world.Point({v.x, v.y, v.z}));
        // The world matrix also carries the scale to the wanted height, so normals need their
        // length restored.
        set.normals.push_back(Normalize(world.Vector({v.nx, v.ny, v.nz})));
        set.uvs.push_back({v.u, v.v});
      }
      for (uint16_t k : mesh.gpuIndices) set.indices.push_back(k);
      if (mesh.materialIndex >= 0) {
        std::string path = m.Material(mesh.materialIndex).texturePath;
        // Keeps what follows the first backslash. Without one, find returns npos, adding 1 wraps
        // to 0 and the whole path is used. A name that is not in the map leaves the mesh without a
        // texture.
        auto it = textures.find(path.substr(path.find('\\') + 1));
        if (it != textures.end()) set.texture = &it->second;
      }
      set.alphaTest = mesh.alpha;
      sets.push_back(set);
      culls.push_back({world.Point({mesh.centre[0], mesh.centre[1], mesh.centre[2]}), mesh.radius * m.RadiusScale(),
                       in.cullDepth, in.position, in.model});
    }
  }
  double sumTris = 0;
  int views = 0, maxTris = 0, over = 0;
  std::string maxView;
  std::map<std::string, int> maxByModel;
  for (int k = 0; k < tracks.trackCount; ++k) {
    const CameraTrack& t = tracks.tracks[k];
    // Besides the tracks marked as shots, the shark's track is viewed too, for the follow shot.
    if (!t.shot && scene.trackNames[size_t(k)] != "shark") continue;
    int shot = 0;
    for (int seg = 0; seg < t.segmentCount; ++seg)
      for (int i = 0; i < perSegment; ++i) {
        // Two views per segment are taken at 1 and 0.5. The end at 0 is left out.
        const float tt = 1.0f - float(i) / float(perSegment);
        // Without a target of its own, the camera looks a little way ahead along the track.
        gfx::Vec3 e = tracks.PointOn(k, seg, tt), a = tracks.PointOn(k, seg, std::max(0.0f, tt - 0.02f));
        // Each segment begins three nodes after the one before, and its first node holds the
        // target.
        const TrackNode& n = t.nodes[seg * 3];
        if (n.hasTarget) a = n.target;
        if (scene.trackNames[size_t(k)] == "shark") {  // the follow shot: from the standpoint
          // The track point becomes the point looked at before the eye is overwritten; in the
          // other order it would be lost.
          a = e;
          e = n.target;
        }
        PreviewCanvas canvas(320, 240);
        canvas.Clear({15 / 255.0f, 136 / 255.0f, 200 / 255.0f, 1});
        canvas.SetView({e.x, e.y, e.z}, {a.x, a.y, a.z});
        canvas.SetFog(20, 150);
        canvas.Draw(bottom);
        // What the saver would submit: meshes inside the fixed view cone, bottom cells with a
        // visible corner.
        const Mat4& view = canvas.View();
        int tris = 0;
        std::map<std::string, int> byModel;
        for (size_t i = 0; i < sets.size(); ++i) {
          const Cull& c = culls[i];
          // A negative cullDepth means the instance is not dropped for its distance.
          if (c.cullDepth >= 0 && std::fabs(view.Point(c.instance).z) > c.cullDepth) continue;
          const Vec3 v = view.Point(c.centre);
          // The limits use whole numbers. At depth 50, w is 74 + 1 = 75, so a mesh of radius 3
          // passes while its truncated x and y stay below 78 and its depth lies between -3 and
          // 143.
          const float w = std::fabs(std::trunc(v.z * 1.48256f)) + 1;
          if (std::fabs(std::trunc(v.x)) < c.radius + w && std::fabs(std::trunc(v.y)) < c.radius + w && v.z > -c.radius &&
              v.z < c.radius + 140) {
            tris += int(sets[i].indices.size() / 3);
            byModel[gen[size_t(c.model)].name] += int(sets[i].indices.size() / 3);
            // Only meshes that pass are drawn, so the picture matches the count.
            canvas.Draw(sets[i]);
          }
        }
        // The whole bottom is already drawn; this only counts. One corner inside is enough for the
        // cell's two triangles, and at depth 50 a corner may be about 72 units off the axis.
        for (size_t t = 0; t < bottom.positions.size(); t += 6) {
          bool any = false;
          for (size_t k = 0; k < 6 && !any; ++k) {
            const Vec3 q = view.Point(bottom.positions[t + k]);
            const float limit = std::fabs(q.z * 1.42815f) + 1;
            any = std::fabs(q.x) < limit && std::fabs(q.y) < limit && q.z > 0 && q.z < 140;
          }
          if (any) tris += 2, byModel["bottom"] += 2;
        }
        if (scene.trackNames[size_t(k)] == "shark") {  // the shark where it swims at this moment
          for (size_t mi = 0; mi < gen.size(); ++mi) {
            if (gen[mi].name != "Shark") continue;
            // This moves the shared model, which does not disturb the sets, since their vertices
            // are already in world space. The extra shark is not added to the triangle count.
            Model& m = *models[mi];
            m.FitToHeight(0.95f);
            m.SetPosition(a.x, a.y, a.z);
            // Here a is the track point itself, so a point slightly ahead gives the heading.
            const gfx::Vec3 b = tracks.PointOn(k, seg, std::max(0.0f, tt - 0.02f));
            const Mat4 y = Mat4::RotationY(std::atan2(b.z - a.z, b.x - a.x));
            gfx::Matrix4 rot;
            std::memcpy(rot.m, y.m, sizeof rot.m);
            m.SetRotationMatrix(rot);
            Mat4 world;
            std::memcpy(world.m, m.WorldMatrix().m, sizeof world.m);
            for (int i = 0; i < m.MeshCount(); ++i) {
              PreviewTriangleSet set;
              for (const MeshVertex& v : m.Mesh(i).gpuVertices) {
                set.positions.push_back(world.Point({v.x, v.y, v.z}));
                set.normals.push_back(Normalize(world.Vector({v.nx, v.ny, v.nz})));
                set.uvs.push_back({v.u, v.v});
              }
              for (uint16_t idx : m.Mesh(i).gpuIndices) set.indices.push_back(idx);
              // The name must be that of a generated texture; operator[] would otherwise insert an
              // empty one.
              set.texture = &textures["Shark.jpg"];
              canvas.Draw(set);
            }
          }
        }
        sumTris += tris;
        ++views;
        if (tris > 30000) {
          ++over;
          std::printf("%s-%02d: %d triangles\n", scene.trackNames[size_t(k)].c_str(), shot, tris);
        }
        // Keeps the split by model of the same view as the maximum; on a tie the first view stays.
        if (tris > maxTris) {
          maxTris = tris, maxView = scene.trackNames[size_t(k)] + "-" + std::to_string(shot);
          maxByModel = byModel;
        }
        char name[256];
        // The number goes up only here, so the messages above name the same view as the picture.
        // It runs on over the segments: four segments with two views give 00 to 07.
        std::snprintf(name, sizeof name, "%s/%s-%02d.png", out.c_str(), scene.trackNames[size_t(k)].c_str(), shot++);
        WriteFile(name, canvas.ToPicture().EncodePng());
      }
  }
  std::printf("triangles submitted per view: mean %.0f, max %d (%s), %d of %d views above 30000\n", sumTris / views,
              maxTris, maxView.c_str(), over, views);
  std::printf("in %s:", maxView.c_str());
  for (const auto& m : maxByModel) std::printf(" %s %d", m.first.c_str(), m.second);
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc >= 2 ? argv[1] : "";
  // An option it does not know (--help among them) is not taken for an output folder.
  if (argc < 2 || (first.rfind("-", 0) == 0 && first != "--life" && first != "--scene")) {
    std::fprintf(stderr, "usage: seapreview OUTDIR [MODEL...] | seapreview --scene OUTDIR [VIEWS PER SEGMENT] | seapreview --life [LISTS] [SECONDS PER LOOK] [-v] [--square]\n");
    return 2;
  }
  if (std::string(argv[1]) == "--life") {
    LifeOptions o;
    std::vector<std::string> args(argv + 2, argv + argc);
    // The flags are taken out before the numbers are read, so they may stand anywhere: "--life 4
    // -v 0.5" plays 4 lists with a look every half second.
    o.perSample = std::find(args.begin(), args.end(), "-v") != args.end();
    o.squareProjection = std::find(args.begin(), args.end(), "--square") != args.end();
    args.erase(std::remove(args.begin(), args.end(), "-v"), args.end());
    args.erase(std::remove(args.begin(), args.end(), "--square"), args.end());
    // Text that is not a number reads as 0 and is raised to 1 list; the interval below is likewise
    // kept at 0.1 s or more.
    if (args.size() >= 1) o.seeds = std::max(1, std::atoi(args[0].c_str()));
    if (args.size() >= 2) o.sampleSeconds = std::max(0.1f, float(std::atof(args[1].c_str())));
    return LifeTable(o);
  }
  if (std::string(argv[1]) == "--scene" && argc >= 3) return SceneViews(argv[2], argc >= 4 ? std::atoi(argv[3]) : 2);
  const std::string out = argv[1];
  std::filesystem::create_directories(out);
  // Exact model names to render; an empty list means all of them.
  std::vector<std::string> only(argv + 2, argv + argc);
  for (GeneratedModel& g : MakeAllModels()) {
    if (!only.empty() && std::find(only.begin(), only.end(), g.name) == only.end()) continue;
    const std::vector<unsigned char> emd = WriteEmd(g.emd);
    Model model;
    std::string reason;
    // A model that its reader rejects ends the whole run with 1, so later models are not rendered.
    // Wrong usage returns 2 instead.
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
    // Half the diagonal of the bounds: a box of 3 x 4 x 12 has a diagonal of 13 and a radius of
    // 6.5, which puts the camera 12.35 from the centre.
    const float radius = 0.5f * Length(ext);
    size_t tris = 0, verts = 0;
    for (int i = 0; i < model.MeshCount(); ++i) {
      tris += model.Mesh(i).faceCount;
      verts += model.Mesh(i).gpuVertexCount;
    }
    std::printf("%-14s meshes %2d  triangles %6zu  vertices %6zu  size %.2f x %.2f x %.2f\n", g.name.c_str(),
                model.MeshCount(), tris, verts, ext.x, ext.y, ext.z);
    for (int i = 0; i < model.MeshCount(); ++i)
      std::printf("  %-28s triangles %6d\n", g.emd.meshes[size_t(i)].name.c_str(), model.Mesh(i).faceCount);
    // 0 stands for a model without a loaded skeleton, and every posing step below is then skipped.
    const uint32_t clip = model.GetSkeleton().IsLoaded() ? model.GetSkeleton().ClipLength(0) : 0;
    const char* views[3] = {"side", "front", "below"};
    // In the order of the names above. Unit length keeps the camera equally far away on each side.
    const Vec3 dirs[3] = {Normalize(Vec3(0.25f, 0.25f, -1)), Normalize(Vec3(1, 0.35f, -0.45f)),
                          Normalize(Vec3(-0.5f, -0.8f, -0.6f))};
    // The form a mesh belongs to: 0 near (or every depth), 1 middle, 2 far.
    auto formOf = [](const ModelMesh& m) { return m.farDepth > 0 ? (m.nearDepth > 0 ? 1 : 2) : 0; };
    bool hasForm[3] = {true, false, false};
    for (int i = 0; i < model.MeshCount(); ++i) hasForm[formOf(model.Mesh(i))] = true;
    // Nine views of the near form (three sides at three times), one of the far form and one of
    // the middle form (at the first time).
    for (int t = 0; t < 5; ++t) {
      // Passes 0 to 2 show the near form at three times, pass 3 the far form and pass 4 the middle
      // form; a form the model lacks is skipped.
      if ((t == 3 && !hasForm[2]) || (t == 4 && !hasForm[1])) continue;
      // Pass 2 left the model posed two thirds into the clip, so the first pose is set again here.
      if (t == 4 && clip) {
        model.SetAnimTime(1.0f);
        model.SkinVertices();
      }
      if (clip && t < 3) {
        // A clip of length 90 is shown at times 1, 31 and 61.
        model.SetAnimTime(float(clip) * float(t % 3) / 3.0f + 1.0f);
        model.SkinVertices();
      }
      for (int v = 0; v < (t >= 3 ? 1 : 3); ++v) {
        PreviewCanvas canvas(320, 240);
        canvas.Clear({15 / 255.0f, 136 / 255.0f, 200 / 255.0f, 1});
        const Vec3 centre((hi[0] + lo[0]) / 2, (hi[1] + lo[1]) / 2, (hi[2] + lo[2]) / 2);
        const float dist = radius * 1.9f;
        canvas.SetView(centre + dirs[v] * dist, centre);
        // The fog scales with the model, and a radius of 8 gives the scene's own 20 to 150. It
        // starts at 2.5 radii, beyond the centre at 1.9, so small and large models are fogged
        // alike.
        canvas.SetFog(20.0f * radius / 8, 150.0f * radius / 8);
        for (int i = 0; i < model.MeshCount(); ++i) {
          const ModelMesh& m = model.Mesh(i);
          if (formOf(m) != (t == 3 ? 2 : t == 4 ? 1 : 0)) continue;
          PreviewTriangleSet set;
          // The vertices stay in the model's own units without a world matrix, which fits the
          // camera because it is placed from the same bounds.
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
        // The far and middle forms have one picture each, so their names carry neither side nor
        // time.
        if (t >= 3)
          std::snprintf(name, sizeof name, "%s/%s-%s.png", out.c_str(), g.name.c_str(), t == 3 ? "far" : "middle");
        else
          std::snprintf(name, sizeof name, "%s/%s-%s-t%d.png", out.c_str(), g.name.c_str(), views[v], t);
        WriteFile(name, canvas.ToPicture().EncodePng());
      }
    }
  }
  return 0;
}
