#include "shell/SaverSettings.h"
