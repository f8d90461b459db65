// Compiled against a lower layer's include path: the include must be refused.
#include "gfx/Matrix.h"
