#include "pages/all.h"

namespace vusk::gallery {

void registerAllPages(GalleryRegistry& registry) {
  registerUiKitPages(registry);
  registerShellPages(registry);
}

}  // namespace vusk::gallery
