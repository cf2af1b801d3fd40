/*
 * Runs a DNS query through the core's controller and turns the JSON answer into rows or a message
 * for the page. A query goes from runQuery through runDnsQueryAction and parseDnsAnswer to
 * coreDnsQuery, and the text comes back through dnsResultFromText. Standard exceptions on that way
 * become the result's message, so the page has one place to read failures from. The page model
 * stores the result if it is still alive and mounted when the answer arrives.
 */
#include "panel_api/screen_actions/dns_query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QVariantMap>
#include <exception>
#include <stdexcept>

#include "core/controller_client.h"
#include "panel_api/screen_actions/screen_tasks.h"

namespace vusk::panel_api {

// Serves both as the list offered and as the check in setQueryType. It must not be empty, since
// the constructor takes its front as the default.
const QStringList& dnsQueryTypes() {
  static const QStringList types{QStringLiteral("A"),     QStringLiteral("AAAA"),
                                 QStringLiteral("CNAME"), QStringLiteral("TXT"),
                                 QStringLiteral("MX"),    QStringLiteral("NS")};
  return types;
}

// An empty source and a source that yields null both give the empty text. Name and type are taken
// by value so that the coroutine owns them while it waits.
QCoro::Task<QString> coreDnsQuery(ControllerSource core, QString name, QString type) {
  ControllerClient* client = core ? core() : nullptr;
  if (!client) co_return QString();
  QCoro::Task<QString> asking = client->dnsQuery(name, type);
  const QString text = co_await std::move(asking);
  co_return text;
}

namespace {

// A JSON value as the page shows it: a text as it is, anything else in its JSON form.
QString jsonText(const QJsonValue& v) {
  if (v.isString()) return v.toString();
  // QJsonDocument takes an array or an object at its top level, so the value is wrapped in an
  // array and the two brackets are cut off again: 5 becomes "[5]", and mid(1, 1) leaves "5".
  const QByteArray wrapped = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Accepts a number or a text of digits, so 300 and "300" both give 300. A missing key or a text
// such as "abc" throws, which makes dnsResultFromText reject the whole answer.
int intOf(const QJsonValue& v) {
  if (v.isDouble()) return v.toInt();
  if (v.isString()) {
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    if (ok) return n;
  }
  throw std::runtime_error("not an integer: " + jsonText(v).toStdString());
}

}  // namespace

DnsResult dnsResultFromText(const QString& text) {
  DnsResult result;
  if (text.isEmpty()) {
    result.message = QString::fromUtf8(kDnsCoreNotReady);
    return result;
  }
  try {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
      throw std::runtime_error("FormatException: " + error.errorString().toStdString());
    if (!doc.isObject()) throw std::runtime_error("the answer is not a JSON object");
    const QJsonObject object = doc.object();
    // Tested before "Answer", so an object holding both gives the message and no rows. A message
    // that is not a text is shown in its JSON form.
    if (object.contains(QStringLiteral("message"))) {
      const QJsonValue m = object.value(QStringLiteral("message"));
      result.message = jsonText(m);
      return result;
    }
    // A missing or null "Answer" is accepted and gives no rows and no message, which is how a name
    // without records looks. Another kind of value, such as a text, is an error.
    const QJsonValue list = object.value(QStringLiteral("Answer"));
    if (!list.isUndefined() && !list.isNull() && !list.isArray())
      throw std::runtime_error("\"Answer\" is not a list");
    for (const QJsonValue& v : list.toArray()) {
      if (!v.isObject()) throw std::runtime_error("an answer is not an object");
      const QJsonObject a = v.toObject();
      DnsAnswer answer;
      answer.type = intOf(a.value(QStringLiteral("type")));
      // Unlike type and TTL, data is not checked: a value that is not a text becomes an empty
      // string and the row stays.
      answer.data = a.value(QStringLiteral("data")).toString();
      answer.ttl = intOf(a.value(QStringLiteral("TTL")));
      result.answers.push_back(answer);
    }
  } catch (const std::exception& e) {
    // Drops the rows read before the bad one: if the third element fails, the first two are not
    // shown, so a result does not mix rows with an error message.
    result.answers.clear();
    result.message = QString::fromUtf8(e.what());
  }
  return result;
}

QCoro::Task<DnsResult> parseDnsAnswer(ControllerSource core, QString name, QString type) {
  QCoro::Task<QString> asking = coreDnsQuery(std::move(core), name, type);
  QString text;
  try {
    text = co_await std::move(asking);
  } catch (const std::exception& e) {
    DnsResult failed;
    failed.message = QString::fromUtf8(e.what());
    co_return failed;
  }
  co_return dnsResultFromText(text);
}

DnsQueryPageModel::DnsQueryPageModel(ControllerSource core, QObject* parent)
    : QObject(parent), core_(std::move(core)), type_(dnsQueryTypes().front()) {}

// The flag is shared with running queries, which hold their own copy of the pointer and can still
// read it after the model is gone.
DnsQueryPageModel::~DnsQueryPageModel() { *alive_ = false; }

void DnsQueryPageModel::setQueryType(const QString& type) {
  // A type outside the offered list is ignored and the current one stays.
  if (type == type_ || !dnsQueryTypes().contains(type)) return;
  type_ = type;
  emit changed();
}

void DnsQueryPageModel::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  emit changed();
}

// Empty both before the first result and for a result without rows; hasResult tells the two apart.
QVariantList DnsQueryPageModel::answers() const {
  QVariantList out;
  if (!result_) return out;
  for (const auto& a : result_->answers) {
    QVariantMap m;
    m.insert(QStringLiteral("type"), a.type);
    m.insert(QStringLiteral("data"), a.data);
    m.insert(QStringLiteral("ttl"), a.ttl);
    out.append(m);
  }
  return out;
}

void DnsQueryPageModel::runQuery(const QString& name) {
  startKept(pending_, runDnsQueryAction(name));
}

QCoro::Task<void> DnsQueryPageModel::runDnsQueryAction(QString name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) co_return;
  auto alive = alive_;
  loading_ = true;
  emit changed();
  // The type is copied into the query here, so choosing another one while it runs affects the next
  // query, not this one.
  QCoro::Task<DnsResult> asking = parseDnsAnswer(core_, trimmed, type_);
  DnsResult result = co_await std::move(asking);
  // The order matters: mounted_ is a member and may be read only once the flag has shown that the
  // model still exists.
  if (!*alive || !mounted_) co_return;
  result_ = std::move(result);
  loading_ = false;
  emit changed();
}

}  // namespace vusk::panel_api
