#include "panel_api/client/sdk_readiness.h"

namespace vusk::panel_api {

QCoro::Task<void> BoardSdkReadiness::ensureSdkReady(board::SdkReadyLogTexts texts) {
  auto ready = provider_.ensureSdkReady(std::move(texts));
  co_await std::move(ready);
}

QCoro::Task<void> BoardSdkReadiness::waitForSdkReady() {
  auto ready = provider_.waitForSdkReady();
  co_await std::move(ready);
}

}  // namespace vusk::panel_api
