#pragma once

// The settings holders that keep a value of their own (developer mode, the chosen node line,
// the brand colour) and the commits over the settings document and the runtime state that the
// settings screens, the profile clean-up and the exit-IP display use.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/single_key_settings.h"
#include "foundation/state/state_container.h"
#include "foundation/task_registry.h"
#include "models/node_line.h"
#include "state/app_holders.h"

namespace vusk {

// The developer-mode flag: false until the stored "developer_mode" has been read, which its
// first use starts.
using DeveloperModeNotifier = SettingHolder<bool>;
inline DeveloperModeNotifier& developerModeNotifier(PreferencesStore& store = preferencesStore()) {
  return developerModeSetting(store);
}

// The app-wide user brand colour (ARGB), none for the default. Set at start-up from
// "brand_color_user_v1" and by the theme colour action.
std::optional<std::int64_t> appUserBrandColor();
void setAppUserBrandColor(std::optional<std::int64_t> argb);

namespace holders {
// Starts from the app-wide user brand colour at the moment it is first read.
extern const HolderDef<std::optional<std::int64_t>> brandColorHolder;
}  // namespace holders

// "node_line_v1": the JSON text {"name", "host"}; the empty text stands for the default route.
inline constexpr const char* kNodeLineKey = "node_line_v1";
QString encodeNodeLine(const NodeLine& line);
// None for a missing, empty or unreadable value and for a line without a host.
std::optional<NodeLine> decodeNodeLine(const std::optional<QString>& text);
bool sameNodeLine(const std::optional<NodeLine>& a, const std::optional<NodeLine>& b);

// The chosen node line (none: the default route) and whether the stored choice has been read.
// Owned through shared_ptr: loads started from it stop quietly once it is gone.
class NodeLineNotifier : public std::enable_shared_from_this<NodeLineNotifier> {
 public:
  using Listener = std::function<void(const std::optional<NodeLine>&)>;

  // Starts loadNodeLine without waiting.
  static std::shared_ptr<NodeLineNotifier> create(PreferencesStore& prefs);

  const std::optional<NodeLine>& line() const { return line_; }
  bool loaded() const { return loaded_; }
  PreferencesStore& prefs() const { return prefs_; }

  // Takes a new choice; listeners hear only real changes.
  void take(std::optional<NodeLine> line);
  void markLoaded() { loaded_ = true; }
  int listen(Listener fn);
  void unlisten(int id) { listeners_.erase(id); }

  // Reads "node_line_v1", marks the holder loaded and takes the stored choice when it differs.
  static QCoro::Task<void> loadNodeLine(std::weak_ptr<NodeLineNotifier> holder);

 private:
  explicit NodeLineNotifier(PreferencesStore& prefs) : prefs_(prefs) {}
  PreferencesStore& prefs_;
  std::optional<NodeLine> line_;
  bool loaded_ = false;
  std::map<int, Listener> listeners_;
  int next_ = 0;
};

// ---- profiles ----

// Replaces the profile list of the document (everything else unchanged).
void setProfiles(state::Container& c, std::vector<Profile> profiles);
// Drops every profile with exactly this id (order kept); the current profile id stays as it is.
void removeProfileFromConfig(state::Container& c, const std::string& id);

// ---- runtime state ----

// counter + 1 into the runtime state; gives the new value.
std::int64_t incrementCheckIpNum(state::Container& c);
// A burst of requests adds 1 once, 600 ms after the last of them.
void scheduleCheckIpNumIncrement(state::Container& c, Debouncer& debouncer = debouncer());
// Writes the platform's current brightness into the runtime state.
void updateAppBrightness(state::Container& c, std::optional<Brightness> brightness);

}  // namespace vusk
