#include "screens/tools/diagnostics/diagnostics.h"
