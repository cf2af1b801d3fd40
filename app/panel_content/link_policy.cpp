#include "panel_content/link_policy.h"
