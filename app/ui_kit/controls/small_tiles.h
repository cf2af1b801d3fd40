#pragma once

// The small stateless tiles other pages are built from (the about page's section and row, the
// theme colour swatch, the per-app routing page's section title and empty state) as QML reads
// their rules (`SmallTiles.swatchLook(...)` and the rest), and three start pieces of other
// pages: the sign-in page's start, the ticket page's animation and the close-with-false action
// of confirmation dialogs.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "ui_kit/motion/frame_ticker.h"

namespace vusk::panel_api {
class BoardUserStore;
}

namespace vusk::ui {

class RootNavigatorState;

// ---- the colour swatch ----

struct SwatchLook {
  QColor foreground;    // the given one, else white or dark text on the colour
  QString spokenLabel;  // the label, else "#" and six upper-case hex digits
  QColor border;        // the outline colour: full when selected, else at 12 %
  double borderWidth = 1;
  bool showLabel = false;
  bool showCheck = false;  // selected and without a label
};
SwatchLook swatchLook(const QColor& colour, bool selected, const std::optional<QString>& label,
                      const std::optional<QColor>& foreground, const QColor& outline);

// ---- the close-with-false action ----

// Closes the shown dialog with false, so its opener reads a declined answer.
void closeDialogWithFalse(RootNavigatorState& navigator);

// ---- the sign-in page's start ----

// Runs the sign-in page's start in order, without waiting between the steps: keeps the user
// store read from the container for the life of the page, watches the remote configuration's
// failure (a change rebuilds the page while it is shown, nothing after it closed), starts
// loading the remembered credentials and queues the panel start-up after the first frame.
class SignInPageStart {
 public:
  struct Steps {
    // Listens to the remote configuration's failure flag.
    std::function<state::Subscription(std::function<void()> onChange)> watchRemoteConfigFailed;
    // Its task runs on after start returns, when the steps are gone: it must not rely on the
    // callable's own captures after its first wait.
    std::function<QCoro::Task<void>()> loadRememberedCredentials;
    std::function<void()> scheduleInitializationAfterFrame;
    std::function<bool()> isShown;
    std::function<void()> rebuild;
  };

  SignInPageStart() = default;
  SignInPageStart(const SignInPageStart&) = delete;
  SignInPageStart& operator=(const SignInPageStart&) = delete;

  void start(state::Container& container, Steps steps);
  // The page closed: later changes rebuild nothing.
  void stop();
  const std::shared_ptr<panel_api::BoardUserStore>& userStore() const { return userStore_; }

 private:
  std::shared_ptr<panel_api::BoardUserStore> userStore_;
  state::Subscription remoteConfigWatch_;
  std::shared_ptr<bool> live_ = std::make_shared<bool>(false);
};

// ---- the ticket page's start ----

// The ticket page's animation controller: created once at the page's start, 700 ms long,
// driven by the page's own frame ticker. Its value runs from 0 to 1 while it plays.
class TicketPageAnimation {
 public:
  static constexpr int kDurationMs = 700;

  // Creates the controller on the first call; later calls keep it.
  void start(FrameTicker& frames);
  bool created() const { return ticker_ != nullptr; }
  int durationMs() const { return kDurationMs; }
  // Plays from 0 (does nothing before start).
  void forward();
  double value() const { return value_; }
  bool isAnimating() const { return ticker_ && ticker_->isActive(); }

 private:
  std::unique_ptr<Ticker> ticker_;
  double value_ = 0;
};

// ---- the QML face ----

class SmallTilesSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SmallTiles)
  QML_SINGLETON
 public:
  explicit SmallTilesSingleton(QObject* parent = nullptr) : QObject(parent) {}

  // {"foreground", "spokenLabel", "border", "borderWidth", "showLabel", "showCheck"}; an empty
  // label, or a foreground that is not a colour (null, undefined), counts as none.
  Q_INVOKABLE QVariantMap swatchLook(const QColor& colour, bool selected, const QString& label,
                                     const QVariant& foreground, const QColor& outline) const;
  // The routing page's empty state texts.
  Q_INVOKABLE QString routingEmptyText() const;
  Q_INVOKABLE QString routingAddText() const;
  // The stale-data line's stock message and its retry word.
  Q_INVOKABLE QString staleDataText() const;
  Q_INVOKABLE QString retryText() const;
  // Closes the dialog `navigator` (a RootNavigatorState) shows with false.
  Q_INVOKABLE void closeWithFalse(QObject* navigator) const;
};

}  // namespace vusk::ui
