#pragma once

// The settings actions' hooks (other than the update check's, which the update module fills)
// bound to their owners: the preference save, the IPv6 choice, the controller's one-at-a-time
// geo update, the custom DNS prompt, the brand colour of the UI kit, the log export under the
// root busy indicator, the remote configuration's node lines, the core's private data folder
// and the delay test of a tapped node.

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/enums.h"
#include "panel_api/screen_actions/log_rows.h"
#include "settings_actions/settings_actions.h"

namespace vusk {
class ControllerLifecycle;
namespace board {
class BoardConfig;
}
}  // namespace vusk

namespace vusk::shell {

class RootOverlays;

// The QUIC status the configuration builder reported with its last build (its rules summary);
// the settings clear it when the mode changes, until the next build reports again. The builder's
// publishRulesSummary is publish().
class QuicStatusRecord {
 public:
  void publish(QuicEffective status) { status_ = status; }
  void clear() { status_.reset(); }
  const std::optional<QuicEffective>& current() const { return status_; }

 private:
  std::optional<QuicEffective> status_;
};

// The custom DNS address prompt: a text dialog titled "Custom", pre-filled, that accepts only
// what the DNS address rules accept. None when dismissed.
QCoro::Task<std::optional<QString>> promptCustomDnsUpstream(QString current);

// The node lines of the remote configuration; empty until it is loaded.
std::vector<NodeLine> remoteNodeLines(const board::BoardConfig* config);

struct SettingsHookParts {
  PreferencesStore& prefs;
  state::Container& container;
  ControllerLifecycle& lifecycle;
  RootOverlays& overlays;
  // The diagnostic bundle's export.
  panel_api::DiagnosticExporter& exporter;
  QuicStatusRecord& quicStatus;
  // The app data folder the core runs in (made private before a delay test).
  QString dataDir;
  // None: the process-wide remote configuration, read at each call.
  const board::BoardConfig* boardConfig = nullptr;
};

// Fills every hook but checkForUpdate, openUpdateDialog and sanitizeErrorText (see
// update::installUpdateHooks). Every part outlives the settings actions.
void bindSettingsActionHooks(SettingsActionHooks& hooks, SettingsHookParts parts);

}  // namespace vusk::shell
