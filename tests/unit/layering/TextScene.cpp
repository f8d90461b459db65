#include "scene/SceneSettings.h"
