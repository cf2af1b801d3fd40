#include "subscription/app_link_profile.h"

#include <QUrl>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/state/state_container.h"
#include "foundation/user_messages.h"
#include "state/app_holders.h"
#include "subscription/download_error.h"
#include "subscription/profile_records.h"

namespace vusk {

bool linkSchemeAllowed(const QString& url, const QStringList& entries) {
  const QUrl link(url.trimmed(), QUrl::StrictMode);
  if (!link.isValid() || link.host().isEmpty()) return false;
  const QString scheme = link.scheme().toLower();
  if (scheme == QStringLiteral("https")) return true;
  if (scheme != QStringLiteral("http")) return false;
  const QString host = link.host().toLower();
  for (const QString& entry : entries) {
    const QUrl listed(entry.trimmed(), QUrl::StrictMode);
    if (listed.isValid() && listed.scheme().toLower() == QStringLiteral("http") &&
        listed.host().toLower() == host)
      return true;
  }
  return false;
}

AppLinkProfiles::AppLinkProfiles(Clock& clock, state::Container& container, AppLinkHooks hooks)
    : clock_(&clock), container_(&container), hooks_(std::move(hooks)) {}

QCoro::Task<void> AppLinkProfiles::addProfileFromLink(QString url) {
  if (!hooks_.isOwnPanelHost || !hooks_.isOwnPanelHost(url)) {
    appLog(QStringLiteral("deeplink install-config 拒绝:非自家面板 host"));
    co_return;
  }
  const QString title = userMessage("add", "Add") + userMessage("profile", "Profile");
  const QString content = userMessage("doYouWantToPass", "Do you want to pass") +
                          QStringLiteral(" ") + redactUrl(url) + QStringLiteral(" ") +
                          userMessage("create", "Create") + userMessage("profile", "Profile");
  if (!hooks_.confirm) co_return;
  auto confirm = hooks_.confirm;
  const LifeWatch life = life_.watch();
  const bool ok = co_await confirm(title, content);
  if (!ok || !life) co_return;
  co_await importProfileFromLink(url);
}

QCoro::Task<void> AppLinkProfiles::importProfileFromLink(QString url) {
  if (!hooks_.hasScreenContext || !hooks_.hasScreenContext() || !hooks_.downloadProfile) co_return;
  const Profile fresh = newProfileForUrl(url.toStdString(), *clock_);
  std::optional<Profile> got;
  QString failure;
  bool failed = false;
  const LifeWatch life = life_.watch();
  try {
    auto download = hooks_.downloadProfile;
    Profile p = co_await download(fresh);
    got = std::move(p);
  } catch (const std::exception& e) {
    failed = true;
    failure = downloadErrorText(e);
  }
  if (!life) co_return;
  if (failed) {
    if (hooks_.showError) {
      hooks_.showError(userMessage("add", "Add") + userMessage("profile", "Profile"),
                       friendlyErrorText(failure));
    }
    co_return;
  }
  if (got) addDownloadedProfile(*got);
}

void AppLinkProfiles::addDownloadedProfile(const Profile& profile) {
  upsertProfile(*container_, profile);
  if (!container_->read(holders::configHolder).currentProfileId) {
    setCurrentProfileId(*container_, profile.id);
  }
}

}  // namespace vusk
