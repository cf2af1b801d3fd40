#pragma once

// The panel SDK's readiness as the commerce operations and the pages wait for it. Both waits
// throw SdkNotReadyException when the SDK is still not initialised at their end.

#include <qcoro/qcorotask.h>

#include "panel/board_sdk.h"

namespace vusk::panel_api {

class SdkReadiness {
 public:
  virtual ~SdkReadiness() = default;
  // Returns at once when initialised; otherwise rebuilds it within 10 s.
  virtual QCoro::Task<void> ensureSdkReady(board::SdkReadyLogTexts texts) = 0;
  // Checks every 200 ms for at most 10 s without building.
  virtual QCoro::Task<void> waitForSdkReady() = 0;
};

// The app's SDK provider as the readiness wait.
class BoardSdkReadiness final : public SdkReadiness {
 public:
  explicit BoardSdkReadiness(board::BoardSdkProvider& provider) : provider_(provider) {}
  QCoro::Task<void> ensureSdkReady(board::SdkReadyLogTexts texts) override;
  QCoro::Task<void> waitForSdkReady() override;

 private:
  board::BoardSdkProvider& provider_;
};

}  // namespace vusk::panel_api
