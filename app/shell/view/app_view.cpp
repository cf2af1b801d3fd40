#include "shell/view/app_view.h"

#include "core/core_streams.h"
#include "foundation/logger.h"
#include "foundation/user_messages.h"
#include "panel_api/account/account_notifier.h"
#include "settings_actions/settings_holders.h"
#include "shell/router/app_router.h"
#include "state/app_holders.h"
#include "ui_kit/theme/skin.h"

namespace vusk::shell {

ThemeMode toolkitThemeMode(ThemeMode mode, bool skinForcesDark) {
  return skinForcesDark ? ThemeMode::dark : mode;
}

QString appViewKey(bool dark, std::optional<std::int64_t> brandColor) {
  return QStringLiteral("brightness-") + (dark ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral("-brand-") +
         (brandColor ? QString::number(*brandColor) : QStringLiteral("null"));
}

std::optional<int> snackBarWidth(double viewWidth) {
  if (viewWidth >= kWideViewWidth) return kWideSnackBarWidth;
  return std::nullopt;
}

AppLocale appViewLocale(const std::optional<QString>& setting) {
  const AppLocale fallback = *parseLocaleTag(QStringLiteral("zh_CN"));
  std::optional<AppLocale> wanted = setting ? parseLocaleTag(*setting) : std::nullopt;
  if (!wanted) return fallback;
  // The supported locale of the same language and country, else the first of the language;
  // a language without a catalogue gets the fallback.
  std::optional<AppLocale> sameLanguage;
  for (const QString& tag : supportedAppLocales()) {
    const AppLocale supported = *parseLocaleTag(tag);
    if (supported.language != wanted->language) continue;
    if (supported.country.value_or(QString()) == wanted->country.value_or(QString()))
      return supported;
    if (!sameLanguage) sameLanguage = supported;
  }
  return sameLanguage.value_or(fallback);
}

const QStringList& supportedAppLocales() {
  static const QStringList locales{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("ru"),
                                   QStringLiteral("zh_CN")};
  return locales;
}

void CoreStreamsLogLevel::switchCoreLogStreamLevel(LogLevel level) {
  streams_.switchCoreLogStreamLevel(level);
}

void onLogCaptureChanged(bool logCapture, LogLevel coreLogLevel) {
  setLogCapture(logCapture, coreLogLevel);
}

void onCoreLogLevelChanged(LogLevel level, CoreLogStreamLevel* stream) {
  setConsoleMinimumLevel(level);
  if (stream) stream->switchCoreLogStreamLevel(level);
}

namespace {
std::optional<QString> localeSetting(const AppSettingProps& s) {
  if (!s.locale) return std::nullopt;
  return QString::fromStdString(*s.locale);
}
}  // namespace

AppViewModel::AppViewModel(state::Container& container, AppRouter& router,
                           CoreLogStreamLevel* stream, QObject* parent)
    : QObject(parent), container_(container), router_(router), stream_(stream) {
  auto rebuild = [this](const auto&, const auto&) { build(); };
  watches_.push_back(
      container_.holder(holders::appSettingProvider)
          .listen([this](const AppSettingProps& previous, const AppSettingProps& next) {
            if (previous.logCapture != next.logCapture)
              onLogCaptureChanged(next.logCapture,
                                  container_.read(holders::patchClashConfigProvider).logLevel);
            if (previous.locale != next.locale) build();
          }));
  watches_.push_back(container_.holder(holders::themeSettingProvider).listen(rebuild));
  watches_.push_back(container_.holder(holders::brandColorHolder).listen(rebuild));
  watches_.push_back(container_.holder(holders::appBrightnessProvider).listen(rebuild));
  watches_.push_back(container_.holder(holders::viewSizeProvider)
                         .listen([this](const ViewSize& previous, const ViewSize& next) {
                           if ((previous.width >= kWideViewWidth) != (next.width >= kWideViewWidth))
                             build();
                         }));
  watches_.push_back(container_.holder(holders::patchClashConfigProvider)
                         .listen([this](const ClashConfig& previous, const ClashConfig& next) {
                           if (previous.logLevel != next.logLevel)
                             onCoreLogLevelChanged(next.logLevel, stream_);
                         }));
  watches_.push_back(container_.holder(panel_api::accountProvider)
                         .listen([this](const panel_api::AccountHandle& previous,
                                        const panel_api::AccountHandle& next) {
                           onAccountStateChanged(previous.state.isAuthenticated,
                                                 next.state.isAuthenticated);
                         }));
  build();
}

QString AppViewModel::placeholderLine() const {
  return userMessage("unlockReasonComingSoon", "Coming soon");
}

void AppViewModel::onAccountStateChanged(std::optional<bool> previousHadToken, bool hasToken) {
  if (!previousHadToken || *previousHadToken != hasToken) router_.refresh();
}

void AppViewModel::build() {
  const ThemeProps& theme = container_.read(holders::themeSettingProvider);
  const std::optional<Brightness> brightness = container_.read(holders::appBrightnessProvider);
  const bool skinDark = ui::activeSkin().forcesDark;
  dark_ = ui::darkActiveFor(theme.themeMode, brightness == Brightness::dark);
  ui::setDarkActive(dark_);
  toolkitMode_ = toolkitThemeMode(theme.themeMode, skinDark);
  const QString key = appViewKey(dark_, container_.read(holders::brandColorHolder));
  const bool keyChanged = key != viewKey_;
  viewKey_ = key;
  const double width = container_.read(holders::viewSizeProvider).width;
  wide_ = width >= kWideViewWidth;
  snackBar_ = snackBarWidth(width);
  const AppLocale next = appViewLocale(localeSetting(container_.read(holders::appSettingProvider)));
  // The catalogue follows a language change; the start-up has loaded the first one.
  const bool localeChanged = !localeLoaded_ || !(next == locale_);
  if (localeLoaded_ && localeChanged) loadAppMessages(next);
  locale_ = next;
  localeLoaded_ = true;
  ++builds_;
  emit changed();
  if (keyChanged) emit viewKeyChanged();
  if (localeChanged) emit localeTextChanged();
}

}  // namespace vusk::shell
