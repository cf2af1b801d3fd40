#pragma once

// The state of the bubble that points at the connect button until the first connection: shown once
// a signed-in user sees the home screen without having connected before, bobbing up and down;
// tapping it, or a connection starting to run, ends it for good.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <memory>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/screen_actions/page_starts.h"

namespace vusk::screens::home {

class FirstConnectHintState : public QObject {
  Q_OBJECT
  // The bubble shows (false at creation).
  Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged)
  // The bob's value, 0 to 1 and back; the bubble rises by 3 px times it.
  Q_PROPERTY(double bob READ bob NOTIFY bobChanged)
  Q_PROPERTY(QString text READ text CONSTANT)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY visibleChanged)
  // The bubble is on screen (its page shows, the window is neither minimised nor hidden): the
  // bob moves only then, and goes on from where it stopped.
  Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
  QML_ELEMENT
  QML_UNCREATABLE("made by the home page")
 public:
  // All three outlive the hint. The hint's start runs at once.
  FirstConnectHintState(Clock& clock, PreferencesStore& prefs, state::Container& container,
                        QObject* parent = nullptr);
  ~FirstConnectHintState() override;

  bool visible() const { return model_.showing(); }
  double bob() const { return bob_.value(); }
  bool bobbing() const { return bob_.animating(); }
  QString text() const;
  bool mounted() const { return model_.mounted(); }
  void setMounted(bool mounted) { model_.setMounted(mounted); }
  bool onScreen() const { return onScreen_; }
  void setOnScreen(bool onScreen);

  // The bubble's tap: hides it and stores that it was dealt with.
  Q_INVOKABLE void tap() { model_.close(); }

 signals:
  void visibleChanged();
  void bobChanged();
  void onScreenChanged();

 private:
  void follow();
  void onBob();
  void bobOn();

  panel_api::FirstConnectHintModel model_;
  panel_api::FrameAnimation bob_;
  bool wasShowing_ = false;
  bool onScreen_ = true;
  StartedPtr<bool> start_;
};

}  // namespace vusk::screens::home
