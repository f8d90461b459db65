#pragma once
// A small scene archive for the scene's Windows-side tests: a sea bottom, one rock model used
// by a placed rock, a school fish on a looping track and a shark on a one-shot track, a camera
// track shot, and the ground, sun and rock pictures. Entries can be left out or damaged.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ArchivePassword.h"
#include "archive/ArchivePacker.h"
#include "tests/unit/models/ModelFiles.h"
#include "tests/unit/scene/SceneFiles.h"

namespace scenecontent {

using Entries = std::map<std::string, std::vector<uint8_t>>;

// A box of 2 x 2 x 2 around the origin for each texture, each box with its own material.
inline std::vector<uint8_t> BoxesModel(const std::vector<std::string>& textures) {
  std::vector<EmdMesh> meshes;
  for (size_t t = 0; t < textures.size(); ++t) {
    EmdMesh m;
    m.material = static_cast<int32_t>(t);
    for (int i = 0; i < 8; ++i) {
      const float x = (i & 1) ? 1.f : -1.f, y = (i & 2) ? 1.f : -1.f, z = (i & 4) ? 1.f : -1.f;
      m.vertices.insert(m.vertices.end(), {x, y, z, x * 0.577f, y * 0.577f, z * 0.577f});
      m.texCoords.insert(m.texCoords.end(), {(i & 1) ? 1.f : 0.f, (i & 2) ? 1.f : 0.f});
    }
    m.positionIndices = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                         2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    m.textureIndices = m.positionIndices;
    meshes.push_back(m);
  }
  return WriteEmd(textures, meshes);
}
inline std::vector<uint8_t> BoxModel(const std::string& texture) {
  return BoxesModel({texture});
}

inline scenefiles::Track Line(float x0, float y0, float z0, float dx, float dy, float dz, int nodes,
                              float speed, bool shot) {
  scenefiles::Track t;
  t.shot = shot;
  for (int i = 0; i < nodes; ++i) {
    scenefiles::Node n{x0 + dx * i, y0 + dy * i, z0 + dz * i};
    n.speed = speed;
    t.nodes.push_back(n);
  }
  return t;
}

// The camera flies track 0 (a shot) along +z at y = 30; the fish loops track 1 (no shot); the
// shark swims track 2 once, its nodes naming camera standpoints.
inline Entries Scene(const std::map<std::string, std::vector<uint8_t>>& pictures) {
  Entries e;
  e["Data\\Sea_Bottom.eld"] = scenefiles::BottomFile(
      21, 21, 10.0f, [](int i, int j) { return 10.0f + 2.0f * ((i + j) % 3); });
  // The grid spans x, z 0 ... 200; the camera flies over its middle.
  std::vector<scenefiles::Track> tracks;
  tracks.push_back(Line(100, 30, 20, 0, 0, 10, 10, 2.0f, true));
  scenefiles::Track fish = Line(80, 25, 60, 5, 0, 3, 7, 1.0f, false);
  tracks.push_back(fish);
  scenefiles::Track shark = Line(120, 22, 60, -3, 0, 4, 7, 1.5f, false);
  for (int k : {0, 3}) {
    shark.nodes[k].hasTarget = true;
    shark.nodes[k].tx = 100, shark.nodes[k].ty = 28, shark.nodes[k].tz = 40.0f + 10 * k;
  }
  tracks.push_back(shark);
  e["Data\\Cam_Track1.evd"] = scenefiles::TrackFile(tracks);
  scenefiles::Instance rock;
  rock.x = 100, rock.y = 14, rock.z = 70, rock.height = 8;
  scenefiles::Instance school;
  school.height = 2, school.track = 1, school.group = 1, school.fogStart = 10, school.fogEnd = 60;
  scenefiles::Instance sharkInstance;
  sharkInstance.height = 5, sharkInstance.track = 2, sharkInstance.oneShot = true;
  e["Data\\Map.emp"] = scenefiles::MapFile({{"Meshes\\rock.emd", "Meshes\\rock.esa"}},
                                           {rock, school, sharkInstance});
  e["Meshes\\rock.emd"] = BoxModel("rock.jpg");
  for (const auto& [name, bytes] : pictures) e[name] = bytes;
  return e;
}

inline std::vector<uint8_t> Pack(const Entries& entries, const std::string& password = kArchivePassword) {
  std::vector<PackInput> inputs;
  for (const auto& [name, bytes] : entries) inputs.push_back({name, bytes});
  PackOptions options;
  options.password = password;
  std::vector<uint8_t> out;
  packArchive(inputs, options, out);
  return out;
}

}  // namespace scenecontent
