// Figures for the CPU skinning of the scene's animated models: microseconds per skinning, per
// model and per vertex, and the skinning of one whole frame. With a folder argument the
// generated models (NAME.EMD with NAME.ESA beside it) are measured, else stand-ins of
// similar size.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "models/Model.h"
#include "tests/unit/models/ModelFiles.h"

namespace {

using Clock = std::chrono::steady_clock;

// A lofted body along z with `rings` x `sides` vertices and a spine of `joints` joints, each
// vertex weighted between its two nearest joints, and a swimming clip of 1000 ticks.
void StandIn(int rings, int sides, int joints, std::vector<uint8_t>& emd,
             std::vector<uint8_t>& esa) {
  EmdMesh mesh;
  mesh.material = 0;
  for (int r = 0; r < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      const float a = 6.2831853f * s / sides, z = 10.0f * r / (rings - 1);
      mesh.vertices.insert(mesh.vertices.end(),
                           {std::cos(a), std::sin(a), z, std::cos(a), std::sin(a), 0});
      mesh.texCoords.insert(mesh.texCoords.end(), {float(s) / sides, float(r) / rings});
    }
  }
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < sides; ++s) {
      const uint32_t a = r * sides + s, b = r * sides + (s + 1) % sides, c = a + sides,
                     d = b + sides;
      mesh.positionIndices.insert(mesh.positionIndices.end(), {a, b, c, b, d, c});
    }
  }
  mesh.textureIndices = mesh.positionIndices;
  mesh.boneLinks.resize(joints);
  for (int r = 0; r < rings; ++r) {
    const float at = float(r) * (joints - 1) / (rings - 1);
    const int j0 = std::min(int(at), joints - 2);
    const float w1 = at - j0;
    for (int s = 0; s < sides; ++s) {
      const uint32_t v = r * sides + s;
      mesh.boneLinks[j0].push_back({v, 1.0f - w1});
      mesh.boneLinks[j0 + 1].push_back({v, w1});
    }
  }
  emd = WriteEmd({"fish.jpg"}, {mesh});
  std::vector<EsaJoint> spine(joints);
  for (int j = 0; j < joints; ++j) {
    EsaJoint& joint = spine[j];
    joint.parent = j - 1;
    if (j + 1 < joints) joint.children = {uint32_t(j + 1)};
    std::vector<EsaKey> p, q;
    for (uint32_t t = 0; t <= 1000; t += 100) {
      const float phase = 6.2831853f * (t / 1000.0f) - 0.7f * j;
      const float angle = 0.3f * std::sin(phase) * j / joints;
      p.push_back({t, {0.5f * std::sin(phase), 0, 0, 0}});
      q.push_back({t, {0, std::sin(angle / 2), 0, std::cos(angle / 2)}});
    }
    joint.positions = {p};
    joint.rotations = {q};
  }
  esa = WriteEsa({{0, 1000}}, spine);
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Subject {
  std::string name;
  std::unique_ptr<Model> model;
  size_t vertices = 0;  // rest vertices of animated meshes
  double microseconds = 0;
};

double TimeSkin(Model& m) {
  // Warm, then the fastest of 25 rounds of 200 skinnings at advancing times (the machine's
  // other work only ever adds time).
  float t = 0;
  for (int i = 0; i < 50; ++i) m.SetAnimTime(t += 16.7f), m.SkinVertices();
  std::vector<double> rounds;
  for (int r = 0; r < 25; ++r) {
    const auto start = Clock::now();
    for (int i = 0; i < 200; ++i) {
      m.SetAnimTime(t += 16.7f);
      m.SkinVertices();
    }
    rounds.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 200);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds.front();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Subject> subjects;
  auto add = [&](const std::string& name, const std::vector<uint8_t>& emd,
                 const std::vector<uint8_t>& esa) {
    Subject s;
    s.name = name;
    s.model = std::make_unique<Model>();
    std::string why;
    if (s.model->Parse(emd.data(), emd.size(), &why) != kModelOk) {
      std::printf("%-24s not loaded: %s\n", name.c_str(), why.c_str());
      return;
    }
    if (!s.model->GetSkeleton().Load(name.c_str(), esa.data(), esa.size())) {
      std::printf("%-24s animation not loaded\n", name.c_str());
      return;
    }
    for (int i = 0; i < s.model->MeshCount(); ++i) {
      if (s.model->Mesh(i).animated) s.vertices += s.model->Mesh(i).vertexCount;
    }
    subjects.push_back(std::move(s));
  };
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[1])) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& p : files) {
      std::string ext = p.extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
      if (ext != ".ESA") continue;
      for (const char* e : {".EMD", ".emd"}) {
        std::filesystem::path emd = p;
        emd.replace_extension(e);
        if (std::filesystem::exists(emd)) {
          add(p.stem().string(), ReadFile(emd), ReadFile(p));
          break;
        }
      }
    }
  }
  // The size of every model in the folder, animated or not.
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(argv[1])) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::printf("%-16s %6s %8s %8s %9s %8s\n", "model", "meshes", "vertices", "buffered",
                "triangles", "animated");
    for (const auto& p : files) {
      std::string ext = p.extension().string();
      std::transform(ext.begin(), ext.end(), ext.begin(), ::toupper);
      if (ext != ".EMD") continue;
      const std::vector<uint8_t> bytes = ReadFile(p);
      Model m;
      if (m.Parse(bytes.data(), bytes.size()) != kModelOk) continue;
      size_t v = 0, g = 0, f = 0, a = 0;
      for (int i = 0; i < m.MeshCount(); ++i) {
        const ModelMesh& mesh = m.Mesh(i);
        v += mesh.vertexCount;
        g += mesh.gpuVertexCount;
        f += mesh.faceCount;
        if (mesh.animated) a += mesh.vertexCount;
      }
      std::printf("%-16s %6d %8zu %8zu %9zu %8zu\n", p.stem().string().c_str(), m.MeshCount(), v,
                  g, f, a);
    }
    std::printf("\n");
  }
  const bool standIns = subjects.empty();
  if (standIns) {
    std::vector<uint8_t> emd, esa;
    StandIn(40, 20, 8, emd, esa), add("fish (stand-in)", emd, esa);
    StandIn(60, 24, 10, emd, esa), add("shark (stand-in)", emd, esa);
    StandIn(30, 12, 6, emd, esa), add("seaweed (stand-in)", emd, esa);
    StandIn(30, 20, 5, emd, esa), add("sails (stand-in)", emd, esa);
  }
  std::printf("%-24s %8s %12s %12s\n", "model", "vertices", "us/skin", "ns/vertex");
  for (Subject& s : subjects) {
    s.microseconds = TimeSkin(*s.model);
    std::printf("%-24s %8zu %12.2f %12.2f\n", s.name.c_str(), s.vertices, s.microseconds,
                s.vertices ? 1000.0 * s.microseconds / s.vertices : 0.0);
  }
  // One frame of the scene: 30 fish, the shark, 12 seaweed, the sails, each instance skinned
  // once (the models are shared, so the figures add up by instance count).
  // Models are grouped by name: any of the group's words (fish; shark; kelp, grass, weed;
  // ship, sail).
  auto find = [&](std::vector<const char*> keys) -> std::vector<const Subject*> {
    std::vector<const Subject*> out;
    for (const Subject& s : subjects) {
      std::string n = s.name;
      std::transform(n.begin(), n.end(), n.begin(), ::tolower);
      for (const char* key : keys) {
        if (n.find(key) != std::string::npos) {
          out.push_back(&s);
          break;
        }
      }
    }
    return out;
  };
  double frame = 0;
  size_t frameVertices = 0;
  const struct {
    std::vector<const char*> keys;
    int instances;
  } plan[] = {{{"fish"}, 30}, {{"shark"}, 1}, {{"kelp", "grass", "weed"}, 12}, {{"ship", "sail"}, 1}};
  for (const auto& p : plan) {
    const std::vector<const Subject*> kinds = find(p.keys);
    for (size_t k = 0; k < kinds.size(); ++k) {
      // Instances spread evenly over the kinds of that group.
      const int n = p.instances / int(kinds.size()) + (int(k) < p.instances % int(kinds.size()));
      frame += n * kinds[k]->microseconds;
      frameVertices += n * kinds[k]->vertices;
    }
  }
  std::printf("frame (30 fish, shark, 12 seaweed, sails%s): %.1f us for %zu vertices\n",
              standIns ? ", stand-ins" : "", frame, frameVertices);
  return 0;
}
