#include "models/GeometryPool.h"
