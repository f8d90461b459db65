/*
 * Passes the embedded language text to the shared table, which decodes it into its own strings.
 */
#include "text/LanguageResource.h"

#include "base/ResourceData.h"
#include "resources/ResourceIds.h"
#include "text/LanguageTable.h"

void loadLanguage() {
  const ResourceData text = findResourceData(IDR_LANGUAGE_TEXT, RT_VELLMAR_CUSTOM);
  languageTable().load(text.data, text.size);
}
