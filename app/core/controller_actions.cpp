/*
 * Carries out small jobs for the window, the tray, the settings and single connections. The
 * compact toggle reads the window, picks a target size, fits it to the display and then applies
 * it, awaiting one hook after another. Its object may be gone after an await, so it checks a
 * LifeWatch before touching members again. The DNS follower guards its callback with a shared flag
 * instead, and failures of background runs and of closing a connection do not reach the caller.
 */
#include "core/controller_actions.h"

#include <algorithm>
#include <cmath>

#include "core/controller_client.h"
#include "foundation/correlation.h"
#include "foundation/formatting.h"
#include "foundation/preferences_store.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "state/views.h"

namespace vusk {

namespace {
// A fire-and-forget run; the frame frees itself when it ends.
CorrelatedTask<void> detached(std::function<QCoro::Task<void>()> job) {
  // The job is a parameter and so lives in the frame, which keeps its captures alive until the run
  // ends. Errors stop here because nobody awaits the result.
  try {
    QCoro::Task<void> running = job();
    co_await std::move(running);
  } catch (...) {
  }
}

double overlap(const QRectF& a, const QRectF& b) {
  // Displays that merely touch the window give a rectangle without area, which is not valid and
  // counts as 0.
  const QRectF i = a.intersected(b);
  return i.isValid() ? i.width() * i.height() : 0.0;
}
}  // namespace

// ------------------------------------------------------------------ window

namespace {
// One axis: the wanted value within the available one less the margin; below the floor, the
// floor (or less when less was wanted), but never more than is available.
double clampAxis(double wanted, double available, double margin, double floor) {
  // For a width of 900 wanted, margin 40 and floor 360: 800 available gives 760; 390 leaves 350,
  // below the floor, so 360; 300 gives 300. A wanted 200 stays 200 when there is room.
  const double value = std::min(wanted, available - margin);
  if (value >= floor) return value;
  return std::min(available, std::min(wanted, floor));
}
}  // namespace

QSizeF clampWindowSize(QSizeF size, const QRectF& workArea) {
  return QSizeF(clampAxis(size.width(), workArea.width(), 40, 360),
                clampAxis(size.height(), workArea.height(), 80, 400));
}

std::optional<DisplayInfo> displayOfWindow(const QRectF& windowBounds,
                                           const std::vector<DisplayInfo>& displays) {
  if (displays.empty()) return std::nullopt;
  const QPointF centre = windowBounds.center();
  for (const auto& d : displays)
    if (d.bounds.contains(centre)) return d;
  const DisplayInfo* best = nullptr;
  // Starting at 0 with a strict comparison means a display without overlap is never chosen, and of
  // two equal overlaps the earlier one wins.
  double bestArea = 0;
  for (const auto& d : displays) {
    const double area = overlap(d.bounds, windowBounds);
    if (area > bestArea) {
      bestArea = area;
      best = &d;
    }
  }
  if (best) return *best;
  for (const auto& d : displays)
    if (d.primary) return d;
  return displays.front();
}

QCoro::Task<QSizeF> CompactWindowToggle::fitWindowToDisplay(QSizeF size) {
  const LifeWatch life = life_.watch();
  try {
    if (!hooks_.displays) co_return size;
    QCoro::Task<std::vector<DisplayInfo>> listing = hooks_.displays();
    const std::vector<DisplayInfo> displays = co_await std::move(listing);
    // hooks_ belongs to the toggle, so this check must come before the next use of it. After the
    // second await no member is read, so none is needed there.
    if (!life) co_return size;
    // Without a bounds hook this stays a null rectangle centred on (0, 0), which selects the
    // display covering the origin, or else the primary one.
    QRectF bounds;
    if (hooks_.windowBounds) {
      QCoro::Task<QRectF> reading = hooks_.windowBounds();
      bounds = co_await std::move(reading);
    }
    const std::optional<DisplayInfo> display = displayOfWindow(bounds, displays);
    if (!display) co_return size;
    co_return clampWindowSize(size, display->workArea);
  } catch (...) {
    // A failing hook costs only the fitting: the toggle goes on with the size it asked for.
    co_return size;
  }
}

QCoro::Task<void> CompactWindowToggle::toggleCompactWindow() {
  const LifeWatch life = life_.watch();
  // Not-a-number stands for a size that could not be read.
  QSizeF current(NAN, NAN);
  if (hooks_.windowSize) {
    QCoro::Task<QSizeF> reading = hooks_.windowSize();
    current = co_await std::move(reading);
    if (!life) co_return;
  }
  QSizeF target;
  // The negated form matters: any comparison with NaN is false, so an unknown size goes to
  // compact, which a plain "> 600" would not do. A width of exactly 600 goes to wide.
  if (!(current.width() <= kCompactAbove)) {  // above 600, or not a number
    bool maximized = false;
    if (hooks_.isMaximized) {
      QCoro::Task<bool> asking = hooks_.isMaximized();
      maximized = co_await std::move(asking);
      if (!life) co_return;
    }
    if (maximized && hooks_.unmaximize) {
      QCoro::Task<void> restoring = hooks_.unmaximize();
      co_await std::move(restoring);
      if (!life) co_return;
    }
    // An unread size must not overwrite the wide size remembered from an earlier toggle.
    if (std::isfinite(current.width()) && std::isfinite(current.height())) wide_ = current;
    target = kCompact;
  } else if (hooks_.skinLayoutFlag && hooks_.skinLayoutFlag()) {
    // The skin's size takes precedence over a remembered one.
    target = kSkinWide;
  } else {
    target = wide_.value_or(kDefaultWide);
  }
  const QSizeF fitted = co_await fitWindowToDisplay(target);
  if (!life) co_return;
  if (hooks_.setSize) {
    QCoro::Task<void> sizing = hooks_.setSize(fitted);
    co_await std::move(sizing);
    if (!life) co_return;
  }
  // Centring comes after the resize so that it works with the new size. The pointers lead into
  // hooks_, so life is checked after each step, before the next one is read.
  for (const auto* step : {&hooks_.center, &hooks_.show, &hooks_.focus}) {
    if (!*step) continue;
    QCoro::Task<void> running = (*step)();
    co_await std::move(running);
    if (!life) co_return;
  }
}

// ------------------------------------------------------------------ settings and tray

QCoro::Task<void> enableDeveloperMode(SettingHolder<bool>& holder, PreferencesStore& store) {
  if (holder.value()) co_return;
  // Set before the save is awaited, so the running app sees the change without waiting for
  // storage.
  holder.set(true);
  co_await store.prefsSetBool(QString::fromLatin1(prefkey::kDeveloperMode), true);
}

QString traySpeedText(const QString& download, const QString& upload) {
  return QStringLiteral("↓ ") + download + QStringLiteral("/s    ↑ ") + upload +
         QStringLiteral("/s");
}

QString traySpeedText(const std::optional<TrafficSample>& sample) {
  const auto rate = [](std::int64_t bytes) {
    const ByteValue v = byteUnitOf(bytes);
    return QString::fromStdString(trimDecimal(v.value, 1) + " " +
                                  std::string(trafficUnitName(v.unit)));
  };
  return traySpeedText(rate(sample ? sample->down.value : 0), rate(sample ? sample->up.value : 0));
}

void updateTrayState(const std::optional<TrafficSample>& sample, const TrayUpdateHooks& hooks) {
  // The sample is stored even when the menu has no speed line to update.
  if (hooks.storeSample) hooks.storeSample(sample);
  const std::optional<QString> current = hooks.speedLabel ? hooks.speedLabel() : std::nullopt;
  if (!current) return;
  const QString text = traySpeedText(sample);
  // An unchanged text is not written again, which spares the menu needless updates.
  if (*current != text && hooks.setSpeedLabel) hooks.setSpeedLabel(text);
}

AutoSystemDnsFollower::AutoSystemDnsFollower(state::Container& container, Apply apply)
    : apply_(std::move(apply)) {
  // The listener holds its own copy of the flag, so it can be read even after the follower is
  // gone.
  auto alive = alive_;
  subscription_ =
      container.holder(holders::autoSetSystemDnsStateProvider)
          .listen([this, alive](const VM2<bool, bool>& previous, const VM2<bool, bool>& next) {
            // The flag has to be tested first, because apply_ is reached through this.
            if (!*alive || !apply_) return;
            if (previous.a == next.a && previous.b == next.b) return;
            // Going from (true, true) to (true, false) applies off. Going from (false, false) to
            // (true, false) also applies off, since any change of the pair triggers a call.
            const bool on = next.a && next.b;
            CorrelatedTask<void> run = detached([this, on] { return apply_(on); });
          });
}

AutoSystemDnsFollower::~AutoSystemDnsFollower() {
  *alive_ = false;
  // The flag is cleared before the subscription is released, so a callback during teardown returns
  // without touching members.
  subscription_.reset();
}

// ------------------------------------------------------------------ small actions

QString copiedPackageNameText(const QString& name) {
  return userMessage("copiedPackageName", "Package name copied: {1}", name);
}

void copyPackageName(const QString& name, const std::function<void(const QString&)>& setClipboard) {
  if (setClipboard) setClipboard(name);
  showToast(copiedPackageNameText(name));
}

QCoro::Task<bool> closeConnection(ControllerSource client, QString id) {
  ControllerClient* c = client ? client() : nullptr;
  if (!c) co_return false;
  try {
    QCoro::Task<bool> closing = c->closeConnection(id);
    const bool ok = co_await std::move(closing);
    co_return ok;
  } catch (...) {
    // An error gives the same false as a missing client, so the caller cannot tell them apart.
    co_return false;
  }
}

}  // namespace vusk
