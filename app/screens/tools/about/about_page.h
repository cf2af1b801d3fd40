#pragma once

// The about page: what the client is (name, version, build) and what it runs on (the proxy
// core it drives, the operating system), and the header's hidden gesture: seven quick taps
// turn developer mode on. The tap run is measured on the injected clock's monotonic time, so a
// wall-clock jump between two taps neither breaks nor lengthens a run.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include "foundation/clock.h"
#include "foundation/single_key_settings.h"
#include "models/config.h"

namespace vusk {
class PreferencesStore;
}

namespace vusk::screens::tools {

// A tap more than this after the previous one starts a new run; exactly this keeps the run.
inline constexpr Millis kAboutTapGap{2000};
inline constexpr int kAboutTapsToDeveloperMode = 7;
inline constexpr const char* kAboutHeaderTapKey = "about-header-tap";

// The page's tap run: when the last tap came (none before the first) and how many it holds.
struct AboutTapCounter {
  std::optional<Millis> lastTap;
  int count = 0;
};

// What one tap shows: nothing (remaining 0, not enabled), "tap n more times" (remaining n), or
// the developer-mode switch-on.
struct AboutTapOutcome {
  bool enable = false;
  int remaining = 0;
  bool operator==(const AboutTapOutcome&) const = default;
};

// Counts the tap at `now`. With developer mode already on the tap is counted and nothing shows.
AboutTapOutcome onAboutHeaderTap(AboutTapCounter& counter, Millis now, bool developerModeOn);

// "v" + version, then " (" + build + ")" when the build number is not empty.
QString aboutVersionLine(const QString& version, const QString& buildNumber);

// The system this build runs on: "Windows", "macOS" or "Linux".
QString hostPlatformName();

struct AboutSources {
  Clock& clock;
  // The developer-mode flag and where it is stored.
  SettingHolder<bool>& developerMode;
  PreferencesStore& prefs;
  PackageInfo package;
  // The operating system's version text (windowsVersionLabel).
  QString systemVersion;
  // The name of the system the client runs on, as the platform row shows it.
  QString platformName = hostPlatformName();
};

class AboutPage : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString displayName READ displayName CONSTANT)
  Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
  Q_PROPERTY(QString headerKey READ headerKey CONSTANT)
  // Maps {"icon", "label", "value", "lines"}.
  Q_PROPERTY(QVariantList coreRows READ coreRows NOTIFY textsChanged)
  Q_PROPERTY(QVariantList environmentRows READ environmentRows NOTIFY textsChanged)
  // coreTitle, environmentTitle.
  Q_PROPERTY(QVariantMap texts READ texts NOTIFY textsChanged)
  Q_PROPERTY(bool developerMode READ developerMode NOTIFY developerModeChanged)
  Q_PROPERTY(int tapCount READ tapCount NOTIFY tapped)
 public:
  explicit AboutPage(AboutSources sources, QObject* parent = nullptr);
  ~AboutPage() override;

  QString displayName() const { return QStringLiteral("Tolvi"); }
  QString versionLine() const;
  QString headerKey() const { return QString::fromLatin1(kAboutHeaderTapKey); }
  QVariantList coreRows() const;
  QVariantList environmentRows() const;
  QVariantMap texts() const;
  bool developerMode() const { return sources_.developerMode.value(); }
  int tapCount() const { return counter_.count; }

  // The header's tap: counts it and shows what the run has reached.
  Q_INVOKABLE void tapHeader();

 signals:
  void textsChanged();
  void developerModeChanged();
  void tapped();

 private:
  AboutSources sources_;
  AboutTapCounter counter_;
  int listener_ = 0;
};

}  // namespace vusk::screens::tools
