#include "tools/seacontent/Content.h"

#include "tools/seacontent/Pictures.h"

namespace content {

std::vector<ContentFile> GenerateAll() {
  std::vector<ContentFile> out;
  out.push_back({"Texture\\ground03.jpg", MakeGround().EncodeJpeg(90)});
  out.push_back({"Texture\\Sun.jpg", MakeSun().EncodeJpeg(92)});
  return out;
}

}  // namespace content
