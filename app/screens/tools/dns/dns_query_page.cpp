/*
 * Backs the DNS tool page: one query at a time over query_, and a row telling whether the fake-ip
 * range collides with a local address. The ranges are read in the constructor, while the conflict
 * check waits for checkConflicts() and runs once per page. Query results stay in query_, whose
 * changed signal is passed on as the page's own; records(), resultText() and resultIsError() then
 * derive their values from that result. DnsToolsViews keeps the sources and builds a new page from
 * them for each request.
 */
#include "screens/tools/dns/dns_query_page.h"

#include <QHostAddress>

#include "foundation/error_text.h"
#include "foundation/user_messages.h"

namespace vusk::screens::tools {

// Types without a name here stay readable by number: 65 gives "TYPE65".
QString dnsRecordTypeName(int type) {
  switch (type) {
    case 1: return QStringLiteral("A");
    case 2: return QStringLiteral("NS");
    case 5: return QStringLiteral("CNAME");
    case 15: return QStringLiteral("MX");
    case 16: return QStringLiteral("TXT");
    case 28: return QStringLiteral("AAAA");
    default: return QStringLiteral("TYPE") + QString::number(type);
  }
}

// The row moves through its states in this order: no range, conflicts not known yet, a conflict,
// no conflict. None and an empty map differ: none shows "…", an empty map states that there is no
// conflict.
FakeIpRowText fakeIpRowText(const std::optional<QString>& range, bool hasDnsBlock,
                            const std::optional<std::map<QString, QString>>& conflicts,
                            const std::optional<QString>& range6) {
  if (!range)
    return {hasDnsBlock ? userMessage("fakeIpRangeNone", "fake-ip not in use")
                        : userMessage("fakeIpRangeUnknown", "Available after connecting")};
  if (!conflicts) return {QStringLiteral("…")};
  if (!conflicts->empty()) {
    // Only the first conflict in key order is shown, even when the map holds several.
    const QString& address = conflicts->begin()->second;
    // The range shown should match the family of the conflicting address. An IPv6 address brings
    // up range6 when it is set and otherwise falls back to the main range.
    const bool v6 = QHostAddress(address).protocol() == QAbstractSocket::IPv6Protocol;
    return {userMessage("fakeIpRangeConflict", "{1} · conflicts with local address {2}",
                        v6 && range6 ? *range6 : *range, address),
            true};
  }
  return {userMessage("fakeIpRangeOk", "{1} · no conflict", *range)};
}

// query_ is built from the member because the parameter has been moved from, so sources_ must stay
// declared ahead of query_.
DnsQueryPage::DnsQueryPage(DnsToolSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), query_(sources_.core) {
  // Taken once per visit: connecting while the page is open does not change them.
  range_ = sources_.fakeIpRange ? sources_.fakeIpRange() : std::nullopt;
  range6_ = sources_.fakeIpRange6 ? sources_.fakeIpRange6() : std::nullopt;
  hasDnsBlock_ = sources_.hasDnsBlock && sources_.hasDnsBlock();
  // conflicts_ is still none here, so a known range shows "…" until checkConflicts() has an
  // answer.
  fakeIp_ = fakeIpRowText(range_, hasDnsBlock_, conflicts_);
  connect(&query_, &panel_api::DnsQueryPageModel::changed, this, &DnsQueryPage::changed);
}

DnsQueryPage::~DnsQueryPage() {
  *alive_ = false;
  query_.setMounted(false);
}

void DnsQueryPage::setInput(const QString& text) {
  // Setting the same text again emits nothing, which keeps a two-way binding from looping.
  if (text == input_) return;
  input_ = text;
  emit inputChanged();
}

// Empty before the first result, after a failure and for an answer without records; resultText()
// tells these cases apart. A ttl of 300 is shown as "TTL 300s".
QVariantList DnsQueryPage::records() const {
  QVariantList out;
  const std::optional<panel_api::DnsResult>& result = query_.result();
  if (!result || result->message) return out;
  for (const panel_api::DnsAnswer& a : result->answers)
    out.append(QVariantMap{{QStringLiteral("type"), dnsRecordTypeName(a.type)},
                           {QStringLiteral("data"), a.data},
                           {QStringLiteral("ttl"), QStringLiteral("TTL %1s").arg(a.ttl)}});
  return out;
}

// Empty both before any result and when there are records to list. A failure message is tested
// first, so a failed query is not reported as having no records.
QString DnsQueryPage::resultText() const {
  const std::optional<panel_api::DnsResult>& result = query_.result();
  if (!result) return {};
  if (result->message)
    return userMessage("resolveFailed", "Resolution failed: {1}",
                       friendlyErrorText(*result->message));
  if (result->answers.empty())
    return userMessage("noDnsRecords", "No records (NXDOMAIN or empty response)");
  return {};
}

// An answer without records is not an error, although resultText() has a message for it.
bool DnsQueryPage::resultIsError() const {
  const std::optional<panel_api::DnsResult>& result = query_.result();
  return result && result->message.has_value();
}

QVariantMap DnsQueryPage::texts() const {
  return {
      {QStringLiteral("title"), userMessage("dnsQuery", "DNS Query")},
      {QStringLiteral("hint"), userMessage("domainHintExample", "Domain, e.g. example.com")},
      {QStringLiteral("fakeIpOnly"),
       userMessage("dnsQueryFakeIpOnly", "The official core can only show fake-ip addresses")},
      {QStringLiteral("query"), userMessage("query", "Query")},
      {QStringLiteral("fakeIpRow"), userMessage("fakeIpRangeRow", "fake-ip range")},
      {QStringLiteral("leakTitle"), userMessage("dnsLeakTest", "DNS leak test")},
      {QStringLiteral("leakDesc"),
       userMessage("dnsLeakTestDesc",
                   "Open a test page in the browser to see which DNS servers are actually in use")},
  };
}

// Passes the input as typed; the outcome arrives later through the changed signal connected in the
// constructor.
void DnsQueryPage::runQuery() { query_.runQuery(input_); }

void DnsQueryPage::openLeakTest() {
  if (sources_.openLink) sources_.openLink(QString::fromLatin1(kDnsLeakTestUrl));
}

void DnsQueryPage::checkConflicts() {
  if (conflictsAsked_) return;
  // Set before the checks below, so a visit with nothing to compare also counts as asked and later
  // calls return at once.
  conflictsAsked_ = true;
  if (!range_ || !sources_.conflicts) return;  // nothing to compare, or nothing to ask
  // Adapters that could not be read leave the row unknown, never "no conflict".
  conflicts_ = sources_.conflicts();
  // The row is built again with range6_, which matters only now that a conflict can be an IPv6
  // one.
  fakeIp_ = fakeIpRowText(range_, hasDnsBlock_, conflicts_, range6_);
  emit changed();
}

DnsToolsViews::DnsToolsViews(DnsToolSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {}

DnsToolsViews::~DnsToolsViews() = default;

QUrl DnsToolsViews::viewUrl() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/DnsToolsView.qml"));
}

// The page has no parent and belongs to the caller; newView() instead leaves ownership to the
// given owner. Both pass a copy of sources_, so one factory can build several pages.
std::unique_ptr<DnsQueryPage> DnsToolsViews::make() const {
  return std::make_unique<DnsQueryPage>(sources_);
}

QObject* DnsToolsViews::newView(QObject* owner) { return new DnsQueryPage(sources_, owner); }

}  // namespace vusk::screens::tools
