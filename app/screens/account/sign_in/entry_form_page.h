#pragma once

// What the registration and password reset pages' view-models share: the two eye toggles of the
// password fields, the mark that makes every field show its message once the form was checked,
// and the page's one way out. Each page adds its own fields, rules and actions.

#include <QObject>

#include "panel_api/account/account_entry.h"

namespace vusk::screens::account {

class EntryFormPageModel : public QObject, protected panel_api::AccountEntryPage {
  Q_OBJECT
  Q_PROPERTY(bool passwordVisible READ passwordVisible NOTIFY changed)
  Q_PROPERTY(bool confirmVisible READ confirmVisible NOTIFY changed)
  // Set once the form was validated: every field shows its message from then on.
  Q_PROPERTY(bool showErrors READ showErrors NOTIFY changed)
 public:
  explicit EntryFormPageModel(QObject* parent = nullptr) : QObject(parent) {}

  bool passwordVisible() const { return passwordVisible_; }
  bool confirmVisible() const { return confirmVisible_; }
  bool showErrors() const { return showErrors_; }

  Q_INVOKABLE void togglePasswordVisible();
  Q_INVOKABLE void toggleConfirmVisible();

  // AccountEntryPage, as the actions see it. The page closes once: a second close (the back
  // arrow after a finished action, say) asks nothing more of the route.
  bool isShown() const override { return shown_; }
  void rebuild() override { emit changed(); }
  void closePage() override;

 signals:
  void changed();
  // The route that shows the page pops it.
  void closeRequested();

 protected:
  void setShowErrors(bool on);
  // The page is going: whatever is still running no longer touches it.
  void markGone() { shown_ = false; }

 private:
  bool passwordVisible_ = false;
  bool confirmVisible_ = false;
  bool showErrors_ = false;
  bool shown_ = true;
};

}  // namespace vusk::screens::account
