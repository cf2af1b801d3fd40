#pragma once

// The application view: its dark or light decision and the key that rebuilds it when the
// brightness or the brand colour changes, the language with its fallback, the snack-bar width,
// the logger in step with the settings, and the router refreshed when the user signs in or out.
// The QML (AppView.qml) follows this model's properties and the router's.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "foundation/log_level.h"
#include "foundation/state/state_container.h"
#include "l10n/app_locale.h"
#include "models/enums.h"

namespace vusk {
class CoreStreams;
}

namespace vusk::shell {

class AppRouter;

inline constexpr const char* kAppDisplayTitle = "Tolvi Tolvi";
inline constexpr double kWideViewWidth = 600;
inline constexpr int kWideSnackBarWidth = 360;
inline constexpr int kThemeAnimationMs = 200;

// Dark or light is ui::darkActiveFor (the mode, the platform's brightness, the active skin).
// The mode handed to the toolkit: the setting's, or dark under a dark skin.
ThemeMode toolkitThemeMode(ThemeMode mode, bool skinForcesDark);
// "brightness-<true|false>-brand-<argb as an integer|null>".
QString appViewKey(bool dark, std::optional<std::int64_t> brandColor);
// Floating snack bars are 360 wide on a view at least 600 wide; none keeps the theme's width.
std::optional<int> snackBarWidth(double viewWidth);
// The supported locale for the `locale` setting: parsed (else "zh_CN" parsed), then the
// supported one of the same language and country, else of the same language, else Chinese
// (China).
AppLocale appViewLocale(const std::optional<QString>& setting);
// en, ja, ru, zh_CN, in this order.
const QStringList& supportedAppLocales();

// The core's log stream as the log-level listener switches it.
class CoreLogStreamLevel {
 public:
  virtual ~CoreLogStreamLevel() = default;
  virtual void switchCoreLogStreamLevel(LogLevel level) = 0;
};
// Over the core handler's streams.
class CoreStreamsLogLevel : public CoreLogStreamLevel {
 public:
  explicit CoreStreamsLogLevel(CoreStreams& streams) : streams_(streams) {}
  void switchCoreLogStreamLevel(LogLevel level) override;

 private:
  CoreStreams& streams_;
};

// `logCapture` changed: the installed app logger's capture flag follows, else one is installed
// with its console level from the core log level.
void onLogCaptureChanged(bool logCapture, LogLevel coreLogLevel);
// The core log level changed: the app logger's console level follows, then the core's open log
// stream is switched (when there is a core stream at all).
void onCoreLogLevelChanged(LogLevel level, CoreLogStreamLevel* stream);

class AppViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isDark READ isDark NOTIFY changed)
  Q_PROPERTY(QString viewKey READ viewKey NOTIFY viewKeyChanged)
  // The key of every routed screen: a language change rebuilds them.
  Q_PROPERTY(QString localeText READ localeText NOTIFY localeTextChanged)
  Q_PROPERTY(bool wideView READ wideView NOTIFY changed)
  // 0 when the theme's own width applies.
  Q_PROPERTY(int snackBarWidth READ snackBarWidthValue NOTIFY changed)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(int themeAnimationMs READ themeAnimationMs CONSTANT)
  // The short line of a screen that is not built yet.
  Q_PROPERTY(QString placeholderLine READ placeholderLine NOTIFY changed)

 public:
  // Follows the watched holders of `container`; `stream` may be null (no core handler).
  AppViewModel(state::Container& container, AppRouter& router, CoreLogStreamLevel* stream = nullptr,
               QObject* parent = nullptr);

  bool isDark() const { return dark_; }
  QString viewKey() const { return viewKey_; }
  QString localeText() const { return locale_.textForm(); }
  const AppLocale& locale() const { return locale_; }
  bool wideView() const { return wide_; }
  int snackBarWidthValue() const { return snackBar_.value_or(0); }
  QString title() const { return QString::fromLatin1(kAppDisplayTitle); }
  int themeAnimationMs() const { return kThemeAnimationMs; }
  QString placeholderLine() const;
  ThemeMode toolkitMode() const { return toolkitMode_; }
  int builds() const { return builds_; }

  // The account state changed: the router is refreshed when the token came or went.
  void onAccountStateChanged(std::optional<bool> previousHadToken, bool hasToken);

 signals:
  // Each signal only when its value changed: the view key and the language key rebuild views.
  void changed();
  void viewKeyChanged();
  void localeTextChanged();

 private:
  void build();

  state::Container& container_;
  AppRouter& router_;
  CoreLogStreamLevel* stream_;
  bool dark_ = false;
  bool wide_ = false;
  ThemeMode toolkitMode_ = ThemeMode::light;
  std::optional<int> snackBar_;
  QString viewKey_;
  AppLocale locale_;
  bool localeLoaded_ = false;
  int builds_ = 0;
  std::vector<state::Subscription> watches_;
};

}  // namespace vusk::shell
