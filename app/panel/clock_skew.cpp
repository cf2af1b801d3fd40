#include "panel/clock_skew.h"

#include <QDateTime>
#include <QLocale>

#include "foundation/clock.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"

namespace vusk::board {
namespace {

struct SkewState {
  ClockSkewHooks hooks;
  std::chrono::milliseconds offset{0};
  bool shown = false;
  bool pending = false;
};
SkewState& state() {
  static SkewState s;
  return s;
}

std::optional<QDateTime> parseHttpDate(const QString& text) {
  // "Thu, 31 Dec 2026 11:00:00 GMT"
  QDateTime d =
      QLocale::c().toDateTime(text.trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  if (!d.isValid()) return std::nullopt;
  d.setTimeSpec(Qt::UTC);
  return d;
}

void showWarning(std::chrono::milliseconds offset) {
  SkewState& s = state();
  s.pending = false;
  if (s.shown) return;
  if (s.hooks.isForeground && !s.hooks.isForeground()) return;
  const qint64 seconds = offset.count() / 1000;
  const qint64 minutes = std::max<qint64>(1, std::abs(seconds) / 60);
  const QString text =
      userMessage("clockSkewWarning",
                  "Your device clock is about {1} minutes off from the server, which can make "
                  "connections fail. Please correct the system time.",
                  minutes);
  if (!showToast(text, Millis(8000), false, ToastKind::error)) return;
  s.shown = true;
  appLog(QStringLiteral("[clock] 本机时间与面板相差 ") + QString::number(seconds) +
         QStringLiteral(" 秒(") +
         (offset.count() < 0 ? QStringLiteral("本机快") : QStringLiteral("本机慢")) +
         QStringLiteral("),已提醒校时"));
  reportIssue(QStringLiteral("clock_skew"), QString::number(seconds) + u's');
}

}  // namespace

void installClockSkewHooks(ClockSkewHooks hooks) { state().hooks = std::move(hooks); }

void removeClockSkewHooks(const Clock& clock) {
  if (state().hooks.clock == &clock) state().hooks = {};
}

void resetClockSkewStateForTest() {
  const ClockSkewHooks hooks = state().hooks;
  state() = SkewState{};
  state().hooks = hooks;
}

std::chrono::milliseconds panelClockOffset() { return state().offset; }
bool clockWarningShown() { return state().shown; }

void observeServerDate(const std::optional<QString>& dateHeader) {
  if (!dateHeader || dateHeader->isEmpty()) return;
  const auto server = parseHttpDate(*dateHeader);
  if (!server) return;
  SkewState& s = state();
  const QDateTime now = (s.hooks.clock ? *s.hooks.clock : systemClock()).now();
  const std::chrono::milliseconds offset(now.msecsTo(*server));
  s.offset = std::abs(offset.count()) > 29'999 ? offset : std::chrono::milliseconds(0);
  if (s.hooks.clock) {
    try {
      checkClockSkew(offset);
    } catch (...) {
    }
  }
}

void checkClockSkew(std::chrono::milliseconds offset) {
  SkewState& s = state();
  const auto size = std::abs(offset.count());
  if (size < 45'000) {
    s.shown = false;
    return;
  }
  if (!s.pending && !s.shown && size >= 90'000 && s.hooks.clock) {
    s.pending = true;
    s.hooks.clock->schedule(Millis(3000), [offset] { showWarning(offset); });
  }
}

}  // namespace vusk::board
