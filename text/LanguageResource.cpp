#include <windows.h>

#include "text/CustomResource.h"
#include "text/LanguageResource.h"
#include "text/LanguageTable.h"

void loadLanguage() {
  const uint8_t* data = nullptr;
  size_t size = 0;
  findCustomData(kLanguageResourceId, data, size);
  languageTable().load(data, size);
}
