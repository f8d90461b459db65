/*
 * Wraps the pointer and size of a found resource in a view without copying; an empty result
 * becomes a null view.
 */
#include "archive/MediaResource.h"

#include "base/ResourceData.h"
#include "resources/ResourceIds.h"

ArchiveView openMediaResource(int resourceId) {
  const ResourceData bytes = findResourceData(resourceId, RT_VELLMAR_MEDIA);
  if (bytes.empty()) return ArchiveView{nullptr, 0};
  return ArchiveView{bytes.data, bytes.size};
}
