#include "shell/boot/window_setup.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/controller_actions.h"
#include "foundation/logger.h"
#include "helper_client/helper_names.h"
#include "platform/url_protocol.h"

namespace vusk::shell {

namespace {

// Half-open containment: left <= x < right, top <= y < bottom.
bool holds(const QRectF& r, QPointF p) {
  return r.left() <= p.x() && p.x() < r.right() && r.top() <= p.y() && p.y() < r.bottom();
}

QCoro::Task<QSizeF> fittedSize(ScreenRetriever* screens, QSizeF wanted) {
  if (!screens) co_return wanted;
  try {
    const ScreenDisplay primary = co_await screens->getPrimaryDisplay();
    co_return clampWindowSize(wanted, QRectF(QPointF(0, 0), primary.visibleRect().size()));
  } catch (...) {
    co_return wanted;
  }
}

QCoro::Task<std::optional<QPointF>> savedPosition(const WindowSetup& s, QSizeF size) {
  if ((s.savedLeft == 0 && s.savedTop == 0) || !s.screens) co_return std::nullopt;
  try {
    const std::vector<ScreenDisplay> displays = co_await s.screens->getAllDisplays();
    std::vector<QRectF> rects;
    for (const ScreenDisplay& d : displays) rects.push_back(d.visibleRect());
    co_return restoreWindowPosition(QPointF(s.savedLeft, s.savedTop), size, rects);
  } catch (...) {
    co_return std::nullopt;
  }
}

// The visible area of the display under the pointer, else of the primary display.
QCoro::Task<std::optional<QRectF>> centringArea(ScreenRetriever* screens) {
  std::optional<QRectF> area;
  if (!screens) co_return area;
  try {
    const QPointF cursor = co_await screens->getCursorScreenPoint();
    const std::vector<ScreenDisplay> displays = co_await screens->getAllDisplays();
    for (const ScreenDisplay& d : displays)
      if (!area && holds(d.visibleRect(), cursor)) area = d.visibleRect();
  } catch (...) {
  }
  if (area) co_return area;
  try {
    const ScreenDisplay primary = co_await screens->getPrimaryDisplay();
    area = primary.visibleRect();
  } catch (...) {
  }
  co_return area;
}

}  // namespace

QString clientUrlScheme() { return helperNamePrefix(); }

std::optional<QPointF> restoreWindowPosition(QPointF point, QSizeF size,
                                             const std::vector<QRectF>& visibleRects) {
  const QPointF centre = point + QPointF(size.width() / 2, size.height() / 2);
  const QRectF* chosen = nullptr;
  for (const QRectF& r : visibleRects)
    if (holds(r, centre)) {
      chosen = &r;
      break;
    }
  if (!chosen)
    for (const QRectF& r : visibleRects)
      if (holds(r, point)) {
        chosen = &r;
        break;
      }
  if (!chosen) return std::nullopt;
  const QRectF& r = *chosen;
  const double x = std::clamp(point.x(), r.left(), std::max(r.left(), r.right() - size.width()));
  const double y = std::clamp(point.y(), r.top(), std::max(r.top(), r.bottom() - size.height()));
  return QPointF(x, y);
}

void registerUrlProtocol(const QString& scheme) {
  try {
    const platform::Status status = platform::registerUrlProtocol(
        scheme.toStdString(), QCoreApplication::applicationFilePath().toStdString());
    if (status) return;
    appLog(QStringLiteral("[Protocol.register] scheme=") + scheme +
           QStringLiteral(" 失败 (跳过, 不影响启动): ") + QString::fromStdString(status.message));
  } catch (const std::exception& e) {
    appLog(QStringLiteral("[Protocol.register] scheme=") + scheme +
           QStringLiteral(" 失败 (跳过, 不影响启动): ") + QString::fromUtf8(e.what()));
  }
}

QCoro::Task<void> initWindow(WindowSetup s) {
  if (s.holdsLock && !s.holdsLock()) {
    if (s.exitProcess) s.exitProcess(0);
    co_return;
  }
  const QString scheme = clientUrlScheme();
  if (s.registerScheme)
    s.registerScheme(scheme);
  else
    registerUrlProtocol(scheme);
  WindowManager& wm = *s.windows;
  co_await wm.ensureInitialized();

  const QSizeF wanted = s.narrowWindow ? kNarrowWindowSize : kDefaultWindowSize;
  const QSizeF size = co_await fittedSize(s.screens, wanted);
  co_await wm.setTitleBarStyle(QStringLiteral("hidden"), true);

  QCoro::Task<std::optional<QPointF>> placing = savedPosition(s, size);
  const std::optional<QPointF> at = co_await std::move(placing);
  if (at) {
    co_await wm.setBounds(WindowBoundsChange::position(at->x(), at->y()), s.devicePixelRatio);
  } else {
    QCoro::Task<std::optional<QRectF>> finding = centringArea(s.screens);
    const std::optional<QRectF> area = co_await std::move(finding);
    if (area) {
      const WindowBounds current = co_await wm.getBounds(s.devicePixelRatio);
      const QPointF topLeft = area->center() - QPointF(current.width / 2, current.height / 2);
      co_await wm.setBounds(WindowBoundsChange::position(topLeft.x(), topLeft.y()),
                            s.devicePixelRatio);
    }
  }

  co_await wm.waitUntilReadyToShow();
  if (co_await wm.isFullScreen()) co_await wm.setFullScreen(false);
  if (co_await wm.isMaximized()) co_await wm.unmaximize();
  if (co_await wm.isMinimized()) co_await wm.restore();
  co_await wm.setBounds(WindowBoundsChange::size(size.width(), size.height()), s.devicePixelRatio);
  co_await wm.setMinimumSize(s.devicePixelRatio, kMinimumWindowSize.width(),
                             kMinimumWindowSize.height());
  co_await wm.setPreventClose(true);
  co_await wm.setTitle(QString::fromLatin1(kWindowTitle));
}

}  // namespace vusk::shell
