#pragma once

// The app's own window caption: a 40 px bar whose empty strip moves the window (a double tap
// maximises or restores it) with four caption buttons at its right edge: pin (keep on top),
// minimise, maximise or restore, and close. The window calls go through TitleBarWindow, which
// the shell implements over its window manager. The bar keeps two observable flags, read from
// the window at start and after each toggle; it does not follow window events, so a change made
// elsewhere shows only after the next toggle or start.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace vusk::ui {

// The bar's and the content spacer's shared height.
inline constexpr double kTitleBarHeight = 40;

struct TitleBarWindowState {
  bool maximized = false;
  bool alwaysOnTop = false;
};

// What the bar asks of the window. A failing call throws; the bar then keeps its flags.
class TitleBarWindow {
 public:
  virtual ~TitleBarWindow() = default;
  // Restores a maximised window or maximises a restored one; yields whether it is maximised
  // afterwards, as the window reports it.
  virtual QCoro::Task<bool> toggleMaximize() = 0;
  // Flips keep-on-top; yields whether it is on afterwards.
  virtual QCoro::Task<bool> toggleAlwaysOnTop() = 0;
  virtual QCoro::Task<void> windowMinimize() = 0;
  virtual QCoro::Task<TitleBarWindowState> readTitleBarWindowState() = 0;
  // A drag began on the strip: moves the window with the pointer unless it is full screen.
  virtual QCoro::Task<void> startWindowDrag() = 0;
  // The close button (quit, or hide to the tray, as the app's close handling decides).
  virtual QCoro::Task<void> handleWindowClose() = 0;
};

class DesktopTitleBarModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool maximized READ maximized NOTIFY maximizedChanged)
  Q_PROPERTY(bool pinned READ pinned NOTIFY pinnedChanged)
  // Stock icon names and sizes of the pin and the maximise/restore button.
  Q_PROPERTY(QString pinIcon READ pinIcon NOTIFY pinnedChanged)
  Q_PROPERTY(QColor pinColor READ pinColor NOTIFY pinnedChanged)
  Q_PROPERTY(QString maximizeIcon READ maximizeIcon NOTIFY maximizedChanged)
  Q_PROPERTY(int maximizeIconSize READ maximizeIconSize NOTIFY maximizedChanged)
  Q_PROPERTY(double barHeight READ barHeight CONSTANT)
 public:
  // `window` outlives the model.
  explicit DesktopTitleBarModel(TitleBarWindow& window, QObject* parent = nullptr);

  bool maximized() const { return maximized_; }
  bool pinned() const { return pinned_; }
  QString pinIcon() const;
  // Transparent while not pinned (the bar's icon colour is used).
  QColor pinColor() const;
  QString maximizeIcon() const;
  int maximizeIconSize() const { return maximized_ ? 16 : 18; }
  double barHeight() const { return kTitleBarHeight; }

  // Each starts its window call and returns; the flags change once the window has answered.
  Q_INVOKABLE void start();
  Q_INVOKABLE void toggleMaximize();
  Q_INVOKABLE void toggleAlwaysOnTop();
  Q_INVOKABLE void minimize();
  Q_INVOKABLE void close();
  Q_INVOKABLE void dragStarted();

  // The same as tasks, completing once the window has answered (tests and start-up await them).
  QCoro::Task<void> startTask();
  QCoro::Task<void> toggleMaximizeTask();
  QCoro::Task<void> toggleAlwaysOnTopTask();

 signals:
  void maximizedChanged();
  void pinnedChanged();

 private:
  void setMaximized(bool on);
  void setPinned(bool on);

  TitleBarWindow& window_;
  bool maximized_ = false;
  bool pinned_ = false;
};

}  // namespace vusk::ui
