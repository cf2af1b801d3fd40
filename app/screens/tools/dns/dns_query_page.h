#pragma once

// The DNS-tools view's model: a name resolved by the running core's own DNS (the query controls
// of the panel API's page model), its records as rows, and two facts about the running
// configuration taken once per showing: the fake-ip range, checked against the machine's own
// addresses off the view's first frame, and a link to a public DNS leak test. The DNS query tool
// page, the network settings' TUN section and the home header's TUN panel show the same view
// (DnsToolsView.qml), each over a model of its own.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "core/proxy_groups.h"
#include "panel_api/screen_actions/dns_query.h"

namespace vusk::screens::tools {

// 1 "A", 2 "NS", 5 "CNAME", 15 "MX", 16 "TXT", 28 "AAAA"; any other number n "TYPEn".
QString dnsRecordTypeName(int type);

// The public page the leak test entry opens.
inline constexpr const char* kDnsLeakTestUrl = "https://browserleaks.com/dns";

// What the page reads of the running configuration.
struct DnsToolSources {
  ControllerSource core;
  // The fake-ip range of the running DNS block; none when fake-ip is not in use.
  std::function<std::optional<QString>()> fakeIpRange;
  // Its IPv6 range ("fake-ip-range6"); none when it names none.
  std::function<std::optional<QString>()> fakeIpRange6;
  // Whether the running configuration has a DNS block at all.
  std::function<bool()> hasDnsBlock;
  // Interface name -> a local address inside the ranges (may take a moment); none when the
  // machine's adapters could not be read. Without it nothing is ever known.
  std::function<std::optional<std::map<QString, QString>>()> conflicts;
  // Opens a link through the app's external-link policy (none: nothing opens).
  std::function<void(const QString&)> openLink;
};

// The fake-ip row's value: none in use (with or without a DNS block), not yet checked, a
// conflict with the first conflicting address, or no conflict.
struct FakeIpRowText {
  QString text;
  bool conflict = false;
  bool operator==(const FakeIpRowText&) const = default;
};
// A conflicting IPv6 address is named with the IPv6 range.
FakeIpRowText fakeIpRowText(const std::optional<QString>& range, bool hasDnsBlock,
                            const std::optional<std::map<QString, QString>>& conflicts,
                            const std::optional<QString>& range6 = std::nullopt);

class DnsQueryPage : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* query READ query CONSTANT)
  Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
  // Maps {"type", "data", "ttl"} with the type's name and "TTL <n>s".
  Q_PROPERTY(QVariantList records READ records NOTIFY changed)
  // The line under the hint: the failure (error colour) or the empty answer; empty otherwise.
  Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
  Q_PROPERTY(bool resultIsError READ resultIsError NOTIFY changed)
  Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
  Q_PROPERTY(QString fakeIpText READ fakeIpText NOTIFY changed)
  Q_PROPERTY(bool fakeIpConflict READ fakeIpConflict NOTIFY changed)
  // hint, fakeIpOnly, query, fakeIpRow, leakTitle, leakDesc, title.
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  explicit DnsQueryPage(DnsToolSources sources, QObject* parent = nullptr);
  ~DnsQueryPage() override;

  QObject* query() { return &query_; }
  panel_api::DnsQueryPageModel& queryModel() { return query_; }
  QString input() const { return input_; }
  void setInput(const QString& text);
  QVariantList records() const;
  QString resultText() const;
  bool resultIsError() const;
  bool hasResult() const { return query_.hasResult(); }
  QString fakeIpText() const { return fakeIp_.text; }
  bool fakeIpConflict() const { return fakeIp_.conflict; }
  QVariantMap texts() const;

  // The button and the field's search key: the trimmed input (nothing when blank).
  Q_INVOKABLE void runQuery();
  Q_INVOKABLE void openLeakTest();
  // Checks the range against the machine's addresses; the page calls it after its first frame
  // (once; later calls do nothing).
  Q_INVOKABLE void checkConflicts();

 signals:
  void changed();
  void inputChanged();

 private:
  DnsToolSources sources_;
  panel_api::DnsQueryPageModel query_;
  QString input_;
  std::optional<QString> range_;
  std::optional<QString> range6_;
  bool hasDnsBlock_ = false;
  std::optional<std::map<QString, QString>> conflicts_;
  bool conflictsAsked_ = false;
  FakeIpRowText fakeIp_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Makes the DNS-tools view's models, one per showing (the header's panel each time it opens,
// the network settings page once per visit), all over the same sources.
class DnsToolsViews : public QObject {
  Q_OBJECT
 public:
  explicit DnsToolsViews(DnsToolSources sources, QObject* parent = nullptr);
  ~DnsToolsViews() override;

  // qrc:/Vusk/Screens/Tools/qml/DnsToolsView.qml, the view the models are shown in.
  static QUrl viewUrl();
  std::unique_ptr<DnsQueryPage> make() const;
  // A new model that `owner` (the view showing it) owns and takes with it.
  Q_INVOKABLE QObject* newView(QObject* owner);

 private:
  DnsToolSources sources_;
};

}  // namespace vusk::screens::tools
