#pragma once

// The main window's set-up at start: the URL scheme, the frameless window fitted to the screen
// and placed where the user left it (or centred), its minimum size, close prevention and title.
// The window is not shown here.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/window_control.h"

namespace vusk::shell {

inline const QSizeF kDefaultWindowSize{900, 680};
inline const QSizeF kNarrowWindowSize{400, 820};
inline const QSizeF kMinimumWindowSize{380, 400};
inline constexpr const char* kWindowTitle = "Tolvi";

// The client's URL scheme: the helper-name prefix of the client identifier word.
QString clientUrlScheme();

// The saved top-left point on the displays still attached: none when neither the window's
// centre nor the point lies on one; otherwise the point pulled fully onto the first such
// display (aligned to its left or top edge when the window is larger).
std::optional<QPointF> restoreWindowPosition(QPointF point, QSizeF size,
                                             const std::vector<QRectF>& visibleRects);

// Writes the scheme's registration (the registry keys and this desktop's handler entry) for
// the running executable; a failure is one app-log line and nothing else.
void registerUrlProtocol(const QString& scheme);

struct WindowSetup {
  WindowManager* windows = nullptr;
  ScreenRetriever* screens = nullptr;
  // The active skin asks for the narrow window.
  bool narrowWindow = false;
  // The saved WindowProps position (none read as 0).
  double savedLeft = 0;
  double savedTop = 0;
  double devicePixelRatio = 1;
  // True when this process holds the single-instance lock (taking it when free).
  std::function<bool()> holdsLock;
  // Ends the process at once.
  std::function<void(int exitCode)> exitProcess;
  // Registers the URL scheme (default: registerUrlProtocol).
  std::function<void(const QString& scheme)> registerScheme;
};

// The window set-up in its fixed order. Display queries that fail keep the default size and
// centre the window; a failing window call ends the set-up with its error.
QCoro::Task<void> initWindow(WindowSetup setup);

}  // namespace vusk::shell
