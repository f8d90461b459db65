/*
 * Encodes the generated models, scene and ground pictures into named archive entries held in
 * memory. The models are made first because the scene is built from them; each one's mesh,
 * animation and textures are written before the next model's.
 */
#include "tools/seacontent/Content.h"

#include "tools/seacontent/Models.h"
#include "tools/seacontent/Pictures.h"
#include "tools/seacontent/Scene.h"

namespace content {

std::vector<ContentFile> GenerateAll() {
  std::vector<ContentFile> out;
  const std::vector<GeneratedModel> models = MakeAllModels();
  for (const GeneratedModel& m : models) {
    out.push_back({"Meshes\\" + m.name + ".EMD", WriteEmd(m.emd)});
    if (m.animated) out.push_back({"Meshes\\" + m.name + ".ESA", WriteEsa(m.esa)});
    for (const ModelTexture& t : m.textures) {
      bool known = false;
      // When several models name the same texture file, the first picture is kept and later ones
      // are dropped.
      for (const ContentFile& f : out) known = known || f.entry == "Texture\\" + t.file;
      if (known) continue;
      // The length test keeps the unsigned subtraction from wrapping on names shorter than the
      // extension.
      const bool tga = t.file.size() > 4 && t.file.substr(t.file.size() - 4) == ".tga";
      out.push_back({"Texture\\" + t.file, tga ? t.picture.EncodeTga() : t.picture.EncodeJpeg(88)});
    }
  }
  const Scene scene = MakeScene(models);
  out.push_back({"Data\\Sea_Bottom.eld", WriteEld(scene.bottom)});
  out.push_back({"Data\\Map.emp", WriteEmp(scene.map)});
  out.push_back({"Data\\Cam_Track1.evd", WriteEvd(scene.tracks)});
  out.push_back({"Texture\\ground03.jpg", MakeGround().EncodeJpeg(90)});
  out.push_back({"Texture\\SandDetail.jpg", MakeSandDetail().EncodeJpeg(90)});
  out.push_back({"Texture\\Sun.jpg", MakeSun().EncodeJpeg(92)});
  return out;
}

}  // namespace content
