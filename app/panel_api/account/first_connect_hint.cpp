#include "panel_api/account/first_connect_hint.h"

#include <exception>

#include "state/app_holders.h"

namespace vusk::panel_api {

const std::vector<PreferenceKeySpec>& firstConnectHintKeys() {
  static const std::vector<PreferenceKeySpec> keys{
      {prefkey::kFirstConnectHintDone, PreferenceType::boolean, "false", false},
  };
  return keys;
}

QCoro::Task<void> showFirstConnectHint(FirstConnectHintView& hint, PreferencesStore& prefs,
                                       state::Container& container) {
  try {
    const QString key = QString::fromLatin1(prefkey::kFirstConnectHintDone);
    const bool done = co_await prefs.prefsGetBool(key);
    if (done) co_return;
    if (container.read(holders::runTimeProvider)) {
      co_await prefs.prefsSetBool(key, true);
      co_return;
    }
    if (hint.isMounted()) hint.showHint(kFirstConnectHintPulse);
  } catch (...) {
    // The hint is a nicety: whatever fails, the page goes on without it.
  }
}

}  // namespace vusk::panel_api
