#include "ui_kit/controls/small_tiles.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/account/account_store.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {

SwatchLook swatchLook(const QColor& colour, bool selected, const std::optional<QString>& label,
                      const std::optional<QColor>& foreground, const QColor& outline) {
  SwatchLook look;
  look.foreground = foreground ? *foreground : QColor::fromRgba(foregroundForAccent(colour.rgba()));
  look.spokenLabel =
      label ? *label : QStringLiteral("#") + colour.name(QColor::HexRgb).mid(1).toUpper();
  look.border = outline;
  if (selected) {
    look.borderWidth = 3;
  } else {
    look.border.setAlphaF(outline.alphaF() * 0.12);
    look.borderWidth = 1;
  }
  look.showLabel = label.has_value();
  look.showCheck = !label && selected;
  return look;
}

void closeDialogWithFalse(RootNavigatorState& navigator) { navigator.finish(QVariant(false)); }

// ---- sign-in start ----

void SignInPageStart::start(state::Container& container, Steps steps) {
  *live_ = true;
  userStore_ = container.read(panel_api::userStoreProvider);
  if (steps.watchRemoteConfigFailed) {
    std::weak_ptr<bool> live = live_;
    remoteConfigWatch_ =
        steps.watchRemoteConfigFailed([live, isShown = steps.isShown, rebuild = steps.rebuild] {
          const auto on = live.lock();
          if (!on || !*on || (isShown && !isShown())) return;
          if (rebuild) rebuild();
        });
  }
  if (steps.loadRememberedCredentials) startDetached(steps.loadRememberedCredentials());
  if (steps.scheduleInitializationAfterFrame) steps.scheduleInitializationAfterFrame();
}

void SignInPageStart::stop() {
  *live_ = false;
  remoteConfigWatch_.reset();
}

// ---- ticket start ----

void TicketPageAnimation::start(FrameTicker& frames) {
  if (ticker_) return;
  ticker_ = std::make_unique<Ticker>(frames, [this](double elapsed) {
    value_ = std::min(1.0, elapsed * 1000.0 / kDurationMs);
    if (value_ >= 1.0) ticker_->stop();
  });
}

void TicketPageAnimation::forward() {
  if (!ticker_) return;
  value_ = 0;
  ticker_->stop();
  ticker_->start();
}

// ---- QML ----

QVariantMap SmallTilesSingleton::swatchLook(const QColor& colour, bool selected,
                                            const QString& label, const QVariant& foreground,
                                            const QColor& outline) const {
  std::optional<QColor> given;
  if (foreground.isValid() && !foreground.isNull()) {
    const QColor c = foreground.value<QColor>();
    if (c.isValid()) given = c;
  }
  const SwatchLook look = ui::swatchLook(
      colour, selected, label.isEmpty() ? std::nullopt : std::optional<QString>(label), given,
      outline);
  return {{QStringLiteral("foreground"), look.foreground},
          {QStringLiteral("spokenLabel"), look.spokenLabel},
          {QStringLiteral("border"), look.border},
          {QStringLiteral("borderWidth"), look.borderWidth},
          {QStringLiteral("showLabel"), look.showLabel},
          {QStringLiteral("showCheck"), look.showCheck}};
}

QString SmallTilesSingleton::staleDataText() const {
  return userMessage("refreshFailedShowingCached", "Refresh failed, showing previous data");
}

QString SmallTilesSingleton::retryText() const { return userMessage("xboardRetry", "Retry"); }

QString SmallTilesSingleton::routingEmptyText() const {
  return userMessage("appRoutingEmpty",
                     "No apps configured yet.\nApps you add here use the outbound you pick; "
                     "everything else follows the subscription rules.");
}

QString SmallTilesSingleton::routingAddText() const {
  return userMessage("appRoutingAdd", "Add app");
}

void SmallTilesSingleton::closeWithFalse(QObject* navigator) const {
  if (auto* nav = qobject_cast<RootNavigatorState*>(navigator)) closeDialogWithFalse(*nav);
}

}  // namespace vusk::ui
