#pragma once

// The payment-waiting overlay's own navigator: the dialogs its content opens stack inside the
// overlay, above it, and the back key closes them there first instead of the app's pages
// underneath. Each shown overlay gets a host of its own.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <memory>

namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::screens::account {

class OverlayNavigatorHost : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made with each payment-waiting overlay")
  Q_PROPERTY(QObject* navigator READ navigatorObject CONSTANT)
 public:
  // The navigator knows the payment flow's dialogs.
  explicit OverlayNavigatorHost(QObject* parent = nullptr);
  ~OverlayNavigatorHost() override;

  ui::RootNavigatorState& navigator() const { return *navigator_; }
  QObject* navigatorObject() const;

  // A back press: with a dialog stacked here it asks that dialog to close (one that may not be
  // dismissed stays) and the press is handled; with nothing stacked it is not, and the app
  // handles it as usual.
  Q_INVOKABLE bool handleBack();

 private:
  std::unique_ptr<ui::RootNavigatorState> navigator_;
};

}  // namespace vusk::screens::account
