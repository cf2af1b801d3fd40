#pragma once

// The DNS tools page's query: the running core resolves a name through its controller, and the
// answer's JSON becomes a list of records or a message to show.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/proxy_groups.h"
#include "foundation/started_task.h"

namespace vusk::panel_api {

struct DnsAnswer {
  int type = 0;  // the record type as the core reports it (1 A, 28 AAAA, ...)
  QString data;
  int ttl = 0;
  bool operator==(const DnsAnswer&) const = default;
};

struct DnsResult {
  std::vector<DnsAnswer> answers;
  std::optional<QString> message;
  bool operator==(const DnsResult&) const = default;
};

// The query types the page offers; the first is the default.
const QStringList& dnsQueryTypes();

// The message of an empty answer text: no core runs, or the request failed without a body.
inline constexpr const char* kDnsCoreNotReady = "内核未就绪或请求失败";

// The running core's answer to GET "/dns/query" as JSON text (an HTTP error's body too); the
// empty text while no core runs or when the request failed otherwise.
QCoro::Task<QString> coreDnsQuery(ControllerSource core, QString name, QString type);
// Reads an answer text: empty gives kDnsCoreNotReady; an object with "message" gives that
// message; else one answer per element of "Answer". Anything unreadable gives its error's text.
DnsResult dnsResultFromText(const QString& text);
QCoro::Task<DnsResult> parseDnsAnswer(ControllerSource core, QString name, QString type);

// The DNS tools page's query controls.
class DnsQueryPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString queryType READ queryType WRITE setQueryType NOTIFY changed)
  Q_PROPERTY(QStringList queryTypes READ queryTypes CONSTANT)
  // Maps {"type", "data", "ttl"}.
  Q_PROPERTY(QVariantList answers READ answers NOTIFY changed)
  Q_PROPERTY(QString message READ message NOTIFY changed)
  Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY changed)
 public:
  explicit DnsQueryPageModel(ControllerSource core, QObject* parent = nullptr);
  ~DnsQueryPageModel() override;

  bool loading() const { return loading_; }
  QString queryType() const { return type_; }
  void setQueryType(const QString& type);
  QStringList queryTypes() const { return dnsQueryTypes(); }
  QVariantList answers() const;
  QString message() const { return result_ ? result_->message.value_or(QString()) : QString(); }
  bool hasResult() const { return result_.has_value(); }
  const std::optional<DnsResult>& result() const { return result_; }
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted);

  Q_INVOKABLE void runQuery(const QString& name);
  // The trimmed name; an empty one does nothing.
  QCoro::Task<void> runDnsQueryAction(QString name);

 signals:
  void changed();

 private:
  ControllerSource core_;
  QString type_;
  bool loading_ = false;
  bool mounted_ = true;
  std::optional<DnsResult> result_;
  std::vector<StartedPtr<bool>> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::panel_api
