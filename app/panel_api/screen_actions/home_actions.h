#pragma once

// The home screen's other controls: the end of the first-connect hint, the notice bell with
// the announcements it opens, the mode picker sheet, the forced delay test of the network-check
// button and the opening of a link tile.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "models/domain_entities.h"
#include "panel_api/account/first_connect_hint.h"

namespace vusk::panel_api {

// --- first-connect hint ---

// The hint's screen state: showFirstConnectHint shows it; it ends when closed or when a session
// starts to run. `changed` is the page's rebuild.
class FirstConnectHintModel : public QObject, public FirstConnectHintView {
  Q_OBJECT
  Q_PROPERTY(bool showing READ showing NOTIFY changed)
  Q_PROPERTY(int pulseMs READ pulseMs NOTIFY changed)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY changed)
 public:
  // Watches the run time in `container`; both outlive the model.
  FirstConnectHintModel(PreferencesStore& prefs, state::Container& container,
                        QObject* parent = nullptr);
  ~FirstConnectHintModel() override;

  bool showing() const { return showing_; }
  int pulseMs() const { return pulseMs_; }
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted);
  // How often the hint's animation was reset.
  int animationResets() const { return animationResets_; }

  bool isMounted() const override { return mounted_; }
  void showHint(Millis pulse) override;

  // The close button.
  Q_INVOKABLE void close();
  // Only while the hint shows: hides it, resets its animation and stores that it was dealt
  // with (a failure to store is ignored). Never fails.
  QCoro::Task<void> markFirstConnectHintDone();

 signals:
  void changed();
  void animationReset();

 private:
  PreferencesStore& prefs_;
  state::Subscription runTimeWatch_;
  bool showing_ = false;
  bool mounted_ = true;
  int pulseMs_ = 0;
  int animationResets_ = 0;
  std::vector<StartedPtr<bool>> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// --- notices ---

// The notices as the bell reads them from the app's notices holder.
struct NoticesSnapshot {
  bool isLoading = false;
  std::vector<DomainNotice> notices;
  std::optional<QString> error;
};

// The app's notices holder (the notices notifier and its refresh).
class NoticesSource {
 public:
  virtual ~NoticesSource() = default;
  virtual NoticesSnapshot noticesState() = 0;
  // Joins a load in flight; unless forced, a load within the holder's spacing is skipped.
  virtual QCoro::Task<void> refreshNotices(bool force) = 0;
};

// The bell over the session's notices notifier in `container` (a session end replaces it, so
// it is looked up on every call).
class NoticesHolderSource final : public NoticesSource {
 public:
  explicit NoticesHolderSource(state::Container& container) : container_(container) {}
  NoticesSnapshot noticesState() override;
  QCoro::Task<void> refreshNotices(bool force) override;

 private:
  state::Container& container_;
};

enum class AnnouncementSheetState { show, empty, failed };
// show: a notice is visible; failed: none visible and the last load failed; else empty.
AnnouncementSheetState announcementSheetState(const NoticesSnapshot& state);
std::vector<DomainNotice> visibleNotices(const NoticesSnapshot& state);

// The announcements dialog: kind "announcements" with "notices", a list of maps {"id",
// "title", "content", "createdAt" (epoch seconds, or none)}.
inline constexpr const char* kAnnouncementsDialogKind = "announcements";
DialogContent announcementsDialogContent(const std::vector<DomainNotice>& notices);

// The bell of the home page.
class NoticeBellModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY busyChanged)
 public:
  // Both outlive the model.
  NoticeBellModel(NoticesSource& notices, GlobalNavigator& navigator, QObject* parent = nullptr);
  ~NoticeBellModel() override;

  bool busy() const { return busy_; }
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted);

  Q_INVOKABLE void press();
  // False for a press ignored while an earlier one runs, true after a completed run; on
  // failure the guard is released and the failure passed on.
  QCoro::Task<bool> pressNow();
  // Loads the notices when needed, then (while shown) opens the announcements, or tells that
  // there are none or that they could not be loaded.
  QCoro::Task<void> openAnnouncementsAction();

 signals:
  void busyChanged();

 private:
  NoticesSource& notices_;
  GlobalNavigator& navigator_;
  bool busy_ = false;
  bool mounted_ = true;
  std::vector<StartedPtr<bool>> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// --- mode picker ---

// A modal bottom sheet: top corners of `topCornerRadius` (the view passes it through the skin's
// radius remapping), the theme's sheet colour, no border, its content under the accent theme.
struct ModeSheetRequest {
  QString title;                // "Mode"
  QString content;              // "modeList": the home screen's mode list
  double topCornerRadius = 24;  // before remapping
  bool sheetColour = true;
  bool border = false;
  bool accentTheme = true;
  bool operator==(const ModeSheetRequest&) const = default;
};
ModeSheetRequest modeSheetRequest();

// Shows the home screen's sheets.
class ModeSheetPresenter {
 public:
  virtual ~ModeSheetPresenter() = default;
  // Completes when the sheet closes.
  virtual QCoro::Task<void> showModeSheet(ModeSheetRequest request) = 0;
};
QCoro::Task<void> openModePicker(ModeSheetPresenter& presenter);

// --- links ---

// Opens `link` in the browser when it is an http or https URI; anything else, or a launch
// that fails, does nothing and shows nothing. True when it was handed to the browser.
bool openHttpLink(const QString& link);

}  // namespace vusk::panel_api
