/*
 * Builds the rows of the settings page from a snapshot of app state and runs their taps. Listeners
 * on the watched holders lead to a rebuild, which takes a new snapshot, compares it with the last
 * one and replaces the rows only on a difference or when forced. Taps run as coroutines that can
 * outlast both the row they came from and the page, so they hold their own copies of what they
 * need. The busy flags live in the settings actions, which is why a tap is followed by a rebuild
 * once it has started and another when it ends.
 */
#include "screens/settings/general/settings_page.h"

#include <QPointer>

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "settings_actions/settings_holders.h"
#include "state/app_holders.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/skin.h"

namespace vusk::screens::settings {

namespace {

// Returns the function that ends the listening. It keeps a plain pointer to the holder, so the
// holder must still exist when that function is called.
template <typename T>
std::function<void()> listenSetting(SettingHolder<T>& holder, std::function<void()> changed) {
  const int id = holder.listen([changed](const T&) { changed(); });
  SettingHolder<T>* h = &holder;
  return [h, id] { h->unlisten(id); };
}

// Waits for the dialog to close and drops the answer, since the opener it serves returns nothing.
QCoro::Task<void> askToConfirm(QString title, QString text) {
  QCoro::Task<std::optional<bool>> asking =
      showConfirmDialog(DialogText{std::move(text), false}, std::move(title), false);
  co_await std::move(asking);
}

// Without the shell's openers: toasts and confirm dialogs go to the app's own.
SettingsPageOpeners withDefaults(SettingsPageOpeners o) {
  // Only empty openers are filled, so one supplied by the shell is kept.
  if (!o.showInfo) o.showInfo = [](QString text) { showToast(text); };
  if (!o.showConfirm)
    o.showConfirm = [](QString title, QString text) {
      startDetached(askToConfirm(std::move(title), std::move(text)));
    };
  return o;
}

// The busy tiles' actions, awaited whole so that the page redraws the tile when they end.
QCoro::Task<void> runUpdateCheck(std::shared_ptr<SettingsActions> actions) {
  // The shared pointer is a by-value parameter, so the coroutine holds the actions until the check
  // has ended, even if the page goes first.
  QCoro::Task<void> checking = actions->checkForUpdatesManually();
  co_await std::move(checking);
}
QCoro::Task<void> runRoutingDataUpdate(std::shared_ptr<SettingsActions> actions) {
  QCoro::Task<void> updating = actions->updateRoutingData();
  co_await std::move(updating);
}

}  // namespace

SettingsPageModel::SettingsPageModel(SettingsPageParts parts, QObject* parent)
    : QObject(parent), parts_(std::move(parts)) {
  parts_.openers = withDefaults(std::move(parts_.openers));
  SettingsActionHooks hooks = parts_.hooks;
  if (!hooks.isNonClassicSkin) ui::bindBrandColourHooks(hooks);
  // The empty deleter makes this pointer a mere reference: copies of it don't prolong the life of
  // the shared actions, which must outlive the page and its running taps. In the other branch the
  // copies do own the actions.
  if (parts_.sharedActions)
    actions_ = std::shared_ptr<SettingsActions>(parts_.sharedActions, [](SettingsActions*) {});
  else
    actions_ = std::make_shared<SettingsActions>(parts_.container, parts_.prefs, parts_.clock,
                                                 parts_.controller, parts_.core, std::move(hooks));
  state::Container& c = parts_.container;
  const auto changed = [this] { rebuild(); };
  subs_.push_back(
      c.holder(holders::appSettingProvider)
          .listen([changed](const AppSettingProps&, const AppSettingProps&) { changed(); }));
  subs_.push_back(c.holder(holders::themeSettingProvider)
                      .listen([changed](const ThemeProps&, const ThemeProps&) { changed(); }));
  subs_.push_back(c.holder(holders::patchClashConfigProvider)
                      .listen([changed](const ClashConfig&, const ClashConfig&) { changed(); }));
  subs_.push_back(c.holder(holders::currentProfileIdProvider)
                      .listen([changed](const std::optional<std::string>&,
                                        const std::optional<std::string>&) { changed(); }));
  subs_.push_back(c.holder(holders::brandColorHolder)
                      .listen([changed](const std::optional<std::int64_t>&,
                                        const std::optional<std::int64_t>&) { changed(); }));
  unlisten_.push_back(listenSetting(developerModeNotifier(parts_.prefs), changed));
  // Every tile's texts again in the new language, whichever listener heard the switch first.
  connect(&LanguageChange::instance(), &LanguageChange::changed, this, [this] { rebuild(true); });
  // Comes last because it needs the openers and the actions set above; forced, as there is no
  // earlier snapshot to compare with.
  rebuild(true);
}

// The flag is cleared first, so a tap still waiting doesn't touch the page when it resumes. The
// listeners capture the page and are ended before the rows go.
SettingsPageModel::~SettingsPageModel() {
  *alive_ = false;
  for (auto& stop : unlisten_) stop();
  subs_.clear();
  built_.clear();
}

QString SettingsPageModel::title() const { return userMessage("tools", "Tools"); }

bool SettingsPageModel::grouped() const {
  return ui::activeSkin().iconStyle != ui::SkinIconStyle::none;
}

GeneralTileInputs SettingsPageModel::readInputs() const {
  state::Container& c = parts_.container;
  GeneralTileInputs in;
  in.app = c.read(holders::appSettingProvider);
  in.themeMode = c.read(holders::themeSettingProvider).themeMode;
  in.profileId = c.read(holders::currentProfileIdProvider);
  in.logLevel = c.read(holders::patchClashConfigProvider).logLevel;
  in.brandColor = c.read(holders::brandColorHolder);
  in.developerMode = developerModeNotifier(parts_.prefs).value();
  in.checkingForUpdate = actions_->checkingForUpdate();
  in.updatingRoutingData = actions_->updatingRoutingData();
  in.version = parts_.version;
  const ui::Skin& skin = ui::activeSkin();
  in.classicSkin = ui::isClassicSkinActive();
  in.skinForcesDark = skin.forcesDark;
  return in;
}

void SettingsPageModel::rebuild(bool force) {
  GeneralTileInputs next = readInputs();
  // A watched holder may change in a part the tiles don't show: a new ClashConfig with the same
  // log level gives an equal snapshot, and the rows stay. A language switch can alter texts
  // without altering the snapshot, hence the force flag.
  if (!force && builtOnce_ && next == inputs_) return;
  inputs_ = std::move(next);
  builtOnce_ = true;
  built_ = buildSettingsSections(inputs_, *actions_, parts_.container, parts_.openers);
  for (NetworkSection& s : built_)
    for (NetworkRow& r : s.rows) {
      if (r.key == QLatin1String("checkForUpdate"))
        r.tap = [keep = actions_] { return runUpdateCheck(keep); };
      else if (r.key == QLatin1String("updateGeoDatabase"))
        r.tap = [keep = actions_] { return runRoutingDataUpdate(keep); };
      else if (r.tap)
        r.tap = [tap = std::move(r.tap), keep = actions_] { return tap(); };
    }
  sections_.update(built_);
  emit rowsChanged();
}

// The pointer leads into the built rows and is valid only until the next rebuild replaces them;
// null for an unknown key.
const NetworkRow* SettingsPageModel::row(const QString& key) const {
  for (const NetworkSection& s : built_)
    for (const NetworkRow& r : s.rows)
      if (r.key == key) return &r;
  return nullptr;
}

QStringList SettingsPageModel::rowKeys(const QString& section) const {
  QStringList keys;
  for (const NetworkSection& s : built_)
    if (s.key == section)
      for (const NetworkRow& r : s.rows) keys << r.key;
  return keys;
}

QCoro::Task<void> SettingsPageModel::tapRowAndWait(const QString& key) {
  const NetworkRow* r = row(key);
  if (!r || !r->tap) co_return;
  // Copied because a rebuild during the wait replaces the rows and would leave the row pointer
  // dangling. The copy also keeps the tap's captures alive until its task ends.
  const std::function<QCoro::Task<void>()> tap = r->tap;
  // This copy outlives the page, so it can be checked after the wait without touching a member.
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<void> tapping = tap();
  co_await std::move(tapping);
  // A busy tile (update check, routing data) shows its running form until the action ends.
  if (*alive) rebuild();
}

// Queued, so the rows aren't replaced while the view is still inside the click handler of one of
// them. The page is checked again after the start, because the action may already have closed it.
void SettingsPageModel::tapRow(const QString& key) {
  QPointer<SettingsPageModel> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, key] {
        if (!self) return;
        startDetached(self->tapRowAndWait(key));
        // The action has started: its busy flag is set now.
        if (self) self->rebuild();
      },
      Qt::QueuedConnection);
}

}  // namespace vusk::screens::settings
