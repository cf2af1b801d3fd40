#include "panel_api/commerce/order_creation.h"
