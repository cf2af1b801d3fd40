#pragma once

// Adding a profile from the app's own link ("install-config" with a "url" parameter): only
// subscription URLs on the panel's own hosts are accepted, the user confirms, the subscription
// is downloaded and the profile added; it becomes current only when none is.

#include <QString>
#include <QStringList>
#include <functional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/profile.h"

namespace vusk::state {
class Container;
}

namespace vusk {

// Whether a link's url may be imported by its scheme, given the panel's own addresses
// (`entries`, whose host check has already passed): https always; http only when an entry with
// an http address names the same host (both compared in lower case); any other scheme, a url
// that does not parse, or one with an empty host never.
bool linkSchemeAllowed(const QString& url, const QStringList& entries);

struct AppLinkHooks {
  std::function<bool(const QString&)> isOwnPanelHost;
  // The confirmation dialog (title, content with the redacted URL); true on confirm.
  std::function<QCoro::Task<bool>(QString title, QString content)> confirm;
  std::function<bool()> hasScreenContext;
  // The profile download of an update (downloadProfileSubscription); its failure is shown by
  // `showError` (the busy-flag runner's dialog) and adds nothing.
  std::function<QCoro::Task<Profile>(Profile)> downloadProfile;
  std::function<void(const QString& title, const QString& error)> showError;
};

class AppLinkProfiles {
 public:
  AppLinkProfiles(Clock& clock, state::Container& container, AppLinkHooks hooks);

  QCoro::Task<void> addProfileFromLink(QString url);
  QCoro::Task<void> importProfileFromLink(QString url);
  void addDownloadedProfile(const Profile& profile);
  const AppLinkHooks& hooks() const { return hooks_; }

 private:
  Clock* clock_;
  state::Container* container_;
  AppLinkHooks hooks_;
  Lifetime life_;
};

}  // namespace vusk
