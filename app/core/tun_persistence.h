#pragma once

// The TUN side of the running configuration: the stored "tun" block (the configuration's own,
// replaced by the one the launch wrote and overlaid by hot updates), and the TUN flag written
// into the running instance and the running configuration file on the patch chain.

#include <QJsonObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/config_patch_chain.h"
#include "foundation/lifetime.h"
#include "models/record.h"

namespace vusk {

class ControllerClient;

class TunPersistence {
 public:
  explicit TunPersistence(ConfigPatchChain& chain) : chain_(chain) {}

  const QJsonObject& block() const { return block_; }
  // The configuration's "tun" map, or an empty block.
  void takeConfigBlock(const Json& config);
  // The "tun" map the launch wrote into the running configuration; the block stays as it is
  // when the launch wrote none.
  void takeWrittenBlock(const Json& tun);
  // Overlays a hot update's TUN map (without "dns-mode").
  void overlay(const Json& tun);
  // The stored block with "enable" set.
  QJsonObject tunBlockWithEnable(bool enable) const;

  // Queued on the patch chain; never fails.
  QCoro::Task<void> persistTunEnabled(bool enable);
  // PATCHes TUN off in the core behind `client`, then persists the flag; the failure text, if
  // any.
  QCoro::Task<std::optional<QString>> switchRunningTunOff(ControllerClient* client);

 private:
  QCoro::Task<void> persistTunFlag(bool enable);

  ConfigPatchChain& chain_;
  QJsonObject block_;
  Lifetime life_;
};

}  // namespace vusk
