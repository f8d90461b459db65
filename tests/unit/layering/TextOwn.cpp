/*
 * Compiles only where the text, base and resources headers all resolve.
 */
#include "text/Utf8.h"
#include "base/FormatCodes.h"
#include "resources/ResourceIds.h"
int probe() { return IDR_LANGUAGE_TEXT + kFmtD16; }
