#pragma once

// The "Overseas DNS" tile of the network settings: which resolvers the core uses for overseas
// domains (the subscription's own, one of three public DNS-over-HTTPS services or a typed
// address), with the prompt for a typed address. The choice itself is the settings actions'
// pickDnsUpstream, which stores it and re-applies the profile silently.
//
// Like every tile of this folder it offers the row's title, subtitle and kind (the name the
// SettingsRow view takes) and a tap; the network page places it as a section item.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/settings_list_items.h"
#include "models/enums.h"

namespace vusk {
class SettingsActions;
}

namespace vusk::screens::settings {

// The choice's label: "Auto (recommended)", the service names, "Custom".
QString dnsUpstreamLabel(DnsUpstreamMode mode);
// What the mode does: the subscription's DNS for auto; for custom the address, " · " and the
// through-the-proxy note; the note alone for the three services.
QString dnsUpstreamDescription(DnsUpstreamMode mode, const QString& customAddress);
// Label, " · ", description, and on a second line the precedence note while local DNS is on.
QString dnsUpstreamSubtitle(DnsUpstreamMode mode, const QString& customAddress, bool useLocalDns);

// The typed address's check: none when the DNS address rules accept it, else the message.
std::optional<QString> customDnsUpstreamError(const QString& text);
// The one-line dialog titled "Custom", pre-filled with `current`, checking while the user
// types; the entered text, none when dismissed.
QCoro::Task<std::optional<QString>> promptCustomDnsUpstream(QString current);

class DnsUpstreamTile : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the network settings page")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
  Q_PROPERTY(QString kind READ kind CONSTANT)
  Q_PROPERTY(bool shown READ shown CONSTANT)

 public:
  explicit DnsUpstreamTile(SettingsActions& actions, QObject* parent = nullptr);
  ~DnsUpstreamTile() override;

  QString title() const;
  QString subtitle() const;
  QString kind() const { return QStringLiteral("options"); }
  bool shown() const { return true; }
  // The row as the settings lists know it: the choice among the five modes.
  SettingsListItem<DnsUpstreamMode> item() const;

  // Opens the choice; its outcome goes to the actions.
  Q_INVOKABLE void tap();
  QCoro::Task<void> choose();
  // The texts follow the language now in force.
  Q_INVOKABLE void refreshTexts() { emit changed(); }

 signals:
  void changed();

 private:
  SettingsActions* actions_;
  int modeWatch_ = 0, customWatch_ = 0, localWatch_ = 0;
};

}  // namespace vusk::screens::settings
