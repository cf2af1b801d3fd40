/*
 * Keeps the core's proxy groups on the nodes the user picked, gives GLOBAL a working node when
 * there is no usable pick, and brings saved picks into line with what the core reports. Applying
 * the remembered map sends one request per group and retries failures in the background; a timer
 * compares the core with the map and replays on drift. Nearly every step waits on the network, so
 * coroutines hold a shared alive flag, the core pointer and a generation number, and test them
 * after waits before touching members again.
 */
#include "core/selection_sync.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "core/controller_client.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "net/controller_error.h"

namespace vusk {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// None stands for both a missing key and a value of another type, so a caller can tell these from
// an empty text.
std::optional<QString> textOf(const QJsonObject& o, const char* key) {
  const auto v = o.value(QLatin1String(key));
  if (!v.isString()) return std::nullopt;
  return v.toString();
}

// The three outcomes matter: isUsableNode accepts an unknown "alive", while bestAliveMember
// insists on true.
std::optional<bool> boolOf(const QJsonObject& o, const char* key) {
  const auto v = o.value(QLatin1String(key));
  if (!v.isBool()) return std::nullopt;
  return v.toBool();
}

// Keys in ascending UTF-16 code-unit order, recursively; lists keep their order.
Json canonical(const Json& v) {
  if (v.is_object()) {
    // The items point into v, so sorting moves keys and pointers and not whole subtrees.
    std::vector<std::pair<QString, const Json*>> items;
    for (auto it = v.begin(); it != v.end(); ++it)
      items.emplace_back(QString::fromStdString(it.key()), &it.value());
    std::sort(items.begin(), items.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    Json out = Json::object();
    for (const auto& [k, val] : items) out[k.toStdString()] = canonical(*val);
    return out;
  }
  if (v.is_array()) {
    Json out = Json::array();
    for (const auto& e : v) out.push_back(canonical(e));
    return out;
  }
  return v;
}

// Whether the UTF-8 text `a` sorts before `b` in UTF-16 code-unit order (QString's order):
// byte order, but for a character beyond U+FFFF (four bytes, lead byte F0-F4; surrogates from
// D800 in UTF-16) against one of U+E000-U+FFFF (three bytes, lead byte EE or EF), which UTF-16
// puts the other way round. At the first differing byte both texts are at a character's start
// whenever either byte is such a lead byte.
bool beforeInUtf16(std::string_view a, std::string_view b) {
  const auto [x, y] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  // Equal texts and a text that continues b both answer false, which keeps the order strict as
  // std::sort requires. A text that is a prefix of b sorts first.
  if (y == b.end()) return false;
  if (x == a.end()) return true;
  const auto p = static_cast<unsigned char>(*x), q = static_cast<unsigned char>(*y);
  const auto beyondBmp = [](unsigned char c) { return c >= 0xF0; };
  const auto topOfBmp = [](unsigned char c) { return c == 0xEE || c == 0xEF; };
  // U+1F600 starts with byte F0 and U+FF5E with EF, so byte order puts U+FF5E first. In UTF-16 the
  // units are D83D and FF5E, so U+1F600 must come first.
  if (beyondBmp(p) && topOfBmp(q)) return true;
  if (topOfBmp(p) && beyondBmp(q)) return false;
  return p < q;
}

// The canonical value's compact text, the same text canonical(v).dump() gives, fed to the hash
// in large pieces without a sorted copy of a large configuration or its whole text.
class CanonicalHash {
 public:
  explicit CanonicalHash(QCryptographicHash& hash)
      : hash_(hash), serializer_(nlohmann::detail::output_adapter<char>(buffer_), ' ') {
    buffer_.reserve(kPiece * 2);
  }
  // The last piece reaches the hash only here, so the hash is complete once this object is gone,
  // not when add returns.
  ~CanonicalHash() { flush(); }
  // A copy's serializer would still write into the first object's buffer, and both destructors
  // would feed the same hash.
  CanonicalHash(const CanonicalHash&) = delete;
  CanonicalHash& operator=(const CanonicalHash&) = delete;

  void add(const Json& v) {
    if (v.is_object()) {
      // The views and pointers refer to v's own storage, which must stay unchanged until the
      // object is written.
      std::vector<std::pair<std::string_view, const Json*>> items;
      items.reserve(v.size());
      for (auto it = v.begin(); it != v.end(); ++it) items.emplace_back(it.key(), &it.value());
      std::sort(items.begin(), items.end(),
                [](const auto& a, const auto& b) { return beforeInUtf16(a.first, b.first); });
      buffer_ += '{';
      bool first = true;
      for (const auto& [k, val] : items) {
        if (!first) buffer_ += ',';
        first = false;
        // Keys as QString reads them: a malformed byte stands as a replacement character.
        if (!addAsciiText(k))
          buffer_ += Json(std::string(k)).dump(-1, ' ', false, Json::error_handler_t::replace);
        buffer_ += ':';
        add(*val);
      }
      buffer_ += '}';
    } else if (v.is_array()) {
      buffer_ += '[';
      bool first = true;
      for (const auto& e : v) {
        if (!first) buffer_ += ',';
        first = false;
        add(e);
      }
      buffer_ += ']';
    } else if (v.is_string() && addAsciiText(v.get_ref<const std::string&>())) {
    } else if (v.is_number_integer() || v.is_boolean() || v.is_null()) {
      serializer_.dump(v, false, false, 0);
    } else {
      // Non-ASCII strings and floating-point numbers end here. An ASCII string was already written
      // by the addAsciiText call in the condition above, which is why that branch is empty.
      buffer_ += v.dump();
    }
    // Tested after each value, nested ones included, so the buffer passes 65536 bytes only by the
    // last text or value written.
    if (buffer_.size() >= kPiece) flush();
  }

 private:
  static constexpr std::size_t kPiece = 1 << 16;
  // A text of ASCII characters only, quoted and escaped as the JSON writer escapes it; false
  // (nothing written) for any other text, which the writer itself takes.
  bool addAsciiText(std::string_view text) {
    // The whole text is checked before the opening quote is written, since a refusal halfway would
    // leave a partial string in the buffer.
    for (const char c : text)
      if (static_cast<unsigned char>(c) >= 0x80) return false;
    static constexpr char kHex[] = "0123456789abcdef";
    buffer_ += '"';
    for (const char c : text) {
      switch (c) {
        case '"':
          buffer_ += "\\\"";
          break;
        case '\\':
          buffer_ += "\\\\";
          break;
        case '\b':
          buffer_ += "\\b";
          break;
        case '\f':
          buffer_ += "\\f";
          break;
        case '\n':
          buffer_ += "\\n";
          break;
        case '\r':
          buffer_ += "\\r";
          break;
        case '\t':
          buffer_ += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            buffer_ += "\\u00";
            buffer_ += kHex[(c >> 4) & 0xF];
            buffer_ += kHex[c & 0xF];
          } else {
            buffer_ += c;
          }
      }
    }
    buffer_ += '"';
    return true;
  }
  void flush() {
    hash_.addData(QByteArrayView(buffer_.data(), qsizetype(buffer_.size())));
    // The serializer writes to this same string, so it is emptied in place and not replaced.
    buffer_.clear();
  }
  QCryptographicHash& hash_;
  // Declared before the serializer because members are built in declaration order and the
  // serializer's adapter needs an existing buffer.
  std::string buffer_;
  // Writes numbers, truth values and null onto the buffer as the JSON writer does.
  nlohmann::detail::serializer<Json> serializer_;
};

// The temporary is destroyed at the end of the statement, so its remainder is hashed before the
// caller adds more text.
void addCanonical(QCryptographicHash& hash, const Json& v) { CanonicalHash(hash).add(v); }

}  // namespace

QCoro::Task<bool> selectProxyInGroup(ControllerClient& client, const QString& group,
                                     const QString& node) {
  int status = 0;
  try {
    status = co_await client.putProxySelection(group, node);
  } catch (const ControllerError& e) {
    // A refusal by the core, such as a 404, becomes a plain false; a connection failure or
    // time-out goes on to the caller as an exception.
    if (e.kind() != ControllerError::Kind::badResponse) throw;
    status = e.status();
  }
  co_return status == 200 || status == 204;
}

bool isUsableNode(const QString& name, const std::optional<QString>& type,
                  std::optional<bool> alive) {
  if (isBuiltinPolicyName(name) || isHiddenApiName(name)) return false;
  if (type && isBuiltinPolicyName(*type)) return false;
  // An empty optional differs from false, so a node whose state is unknown counts as usable.
  return alive != false;
}

bool isUsableMember(const QString& name, const QJsonObject& proxies) {
  const auto v = proxies.value(name);
  // A member without an entry of its own can be judged only by its name.
  if (!v.isObject()) return isUsableNode(name, std::nullopt, std::nullopt);
  const QJsonObject e = v.toObject();
  return isUsableNode(name, textOf(e, "type"), boolOf(e, "alive"));
}

bool hasPositiveLastDelay(const QJsonObject& entry) {
  const QJsonArray h = entry.value(QStringLiteral("history")).toArray();
  if (h.isEmpty()) return false;
  // Only the newest entry counts: delays of 120 and then 0 mean that the latest test failed, so
  // the answer is false.
  const auto d = h.last().toObject().value(QStringLiteral("delay"));
  return d.isDouble() && d.toDouble() > 0;
}

GlobalReconcileAction globalReconcileAction(const QString& now, const QJsonObject& proxies,
                                            const QString& pick) {
  // A pick that exists and is a real node takes precedence, even over a healthy current node. A
  // pick that is missing or built in is ignored, and the current node decides between none and
  // reseed.
  if (!pick.isEmpty() && proxies.value(pick).isObject() && !isBuiltinPolicyName(pick) &&
      !isHiddenApiName(pick)) {
    const auto type = textOf(proxies.value(pick).toObject(), "type");
    if (!type || !isBuiltinPolicyName(*type))
      return now == pick ? GlobalReconcileAction::none : GlobalReconcileAction::replayUserPick;
  }
  if (proxies.value(now).isObject() && isUsableMember(now, proxies))
    return GlobalReconcileAction::none;
  return GlobalReconcileAction::reseed;
}

std::optional<QString> bestAliveMember(const QStringList& names, const QJsonObject& proxies,
                                       const QDateTime& since) {
  // Returns the first member in group order that qualifies, not the one with the lowest delay.
  for (const QString& n : names) {
    const QJsonObject e = proxies.value(n).toObject();
    if (boolOf(e, "alive") != true) continue;
    if (!isUsableNode(n, textOf(e, "type"), true)) continue;
    const QJsonArray h = e.value(QStringLiteral("history")).toArray();
    if (h.isEmpty()) continue;
    const QJsonObject last = h.last().toObject();
    const auto d = last.value(QStringLiteral("delay"));
    if (!d.isDouble() || d.toDouble() <= 0) continue;
    const QDateTime t =
        QDateTime::fromString(last.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs);
    // An old success proves nothing about the present: with a limit of 12:00:00, a test stamped
    // 11:59:59 is skipped, and so is one whose time cannot be read.
    if (!t.isValid() || t < since) continue;
    return n;
  }
  return std::nullopt;
}

std::optional<QString> pickHealthyAutoGroup(const QStringList& names, const QJsonObject& proxies) {
  std::optional<QString> best;
  qsizetype bestCount = -1;
  for (const QString& n : names) {
    const QJsonObject e = proxies.value(n).toObject();
    const QString type = e.value(QStringLiteral("type")).toString().toLower();
    if (type != QStringLiteral("urltest") && type != QStringLiteral("url-test") &&
        type != QStringLiteral("fallback"))
      continue;
    const auto now = textOf(e, "now");
    if (!now) continue;
    // An automatic group is only as good as the node it points to now, so that node must be alive
    // and have a positive last delay.
    const QJsonObject ne = proxies.value(*now).toObject();
    if (!proxies.value(*now).isObject() || boolOf(ne, "alive") != true) continue;
    if (!isUsableNode(*now, textOf(ne, "type"), true) || !hasPositiveLastDelay(ne)) continue;
    const qsizetype count = e.value(QStringLiteral("all")).toArray().size();
    // The group with the most members wins, and a tie keeps the earlier one: sizes 10, 25 and 25
    // give the second group. Starting from -1 lets a group with no listed members win when it is
    // the only one.
    if (count > bestCount) {
      best = n;
      bestCount = count;
    }
  }
  return best;
}

QString configFingerprint(const SetupParams& params) {
  // Equal settings give equal text whatever the key order of the configuration, and so the same
  // digest. Only "enable": true inside a "tun" object counts as on; any other form is hashed as
  // false.
  Json doc = Json::object();
  bool tun = false;
  if (params.config.is_object() && params.config.contains("tun") &&
      params.config["tun"].is_object()) {
    const auto& t = params.config["tun"];
    tun = t.contains("enable") && t["enable"].is_boolean() && t["enable"].get<bool>();
  }
  doc["tun"] = tun;
  doc["ipv6"] = params.ipv6Intent;
  // The text of {"config": ..., "ipv6": ..., "tun": ...} with its keys in order.
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(QByteArrayView("{\"config\":"));
  addCanonical(hash, params.config);
  hash.addData(QByteArray::fromStdString(",\"ipv6\":" + canonical(doc["ipv6"]).dump() +
                                         ",\"tun\":" + canonical(doc["tun"]).dump() + "}"));
  return QString::fromLatin1(hash.result().toHex());
}

// ---------------------------------------------------------------------------------------------

SelectionSync::SelectionSync(Clock& clock, ControllerSource source)
    : clock_(clock), source_(std::move(source)) {}

// Suspended coroutines may resume after this object is gone. They share the flag by pointer, so
// they can read it then and stop without using a member.
SelectionSync::~SelectionSync() {
  *alive_ = false;
  if (watchTimer_) clock_.cancel(*watchTimer_);
}

const std::vector<Millis>& SelectionSync::replayDelays() {
  // The waits add up to 8500 ms, not counting the requests between them.
  static const std::vector<Millis> d = {Millis(600), Millis(900), Millis(1500), Millis(2500),
                                        Millis(3000)};
  return d;
}

QCoro::Task<void> SelectionSync::applySelections() {
  ControllerClient* core = source_ ? source_() : nullptr;
  if (!core || remembered_.empty()) co_return;
  auto alive = alive_;
  // The map may be replaced during the awaits below, which would invalidate the iteration, so a
  // copy is walked.
  const TextMap<std::string> snapshot = remembered_;
  std::vector<std::string> failed;
  for (const auto& [group, node] : snapshot) {
    bool ok = false;
    const QString g = q(group), n = q(node);
    try {
      ok = co_await selectProxyInGroup(*core, g, n);
    } catch (...) {
      // A thrown error and a refusal are handled alike: the group joins the list for the later
      // replay.
      ok = false;
    }
    if (!*alive) co_return;
    if (!ok) failed.push_back(group);
    // The core may have gone while we waited.
    if ((source_ ? source_() : nullptr) != core) break;
  }
  // Not awaited, so the caller does not wait for the retries. If the core has changed by then, the
  // replay ends after its first wait.
  if (!failed.empty()) replaySelectionsLater(core, std::move(failed));
}

QCoro::Task<void> SelectionSync::replaySelectionsLater(ControllerClient* core,
                                                       std::vector<std::string> pending) {
  auto alive = alive_;
  ++replaysRunning_;
  // Takes the count back on every way out of the coroutine, but only while the object that holds
  // the counter still exists.
  struct Count {
    int* n;
    std::shared_ptr<bool> alive;
    ~Count() {
      if (*alive) --*n;
    }
  } count{&replaysRunning_, alive};
  for (Millis wait : replayDelays()) {
    co_await waits_.sleep(clock_, wait);
    if (!*alive) co_return;
    // Another core, or none, makes these retries pointless, and the old pointer must not be used.
    if ((source_ ? source_() : nullptr) != core) co_return;
    std::vector<std::string> still;
    for (const auto& group : pending) {
      // The node is looked up again in each round, so a pick made meanwhile is sent instead of the
      // old one, and a group no longer remembered is dropped.
      const auto it = remembered_.find(group);
      if (it == remembered_.end()) continue;
      const QString g = q(group), n = q(it->second);
      bool ok = false;
      try {
        ok = co_await selectProxyInGroup(*core, g, n);
      } catch (...) {
        ok = false;
      }
      if (!*alive) co_return;
      if (!ok) still.push_back(group);
    }
    // Only groups that failed in this round go on to the next, longer wait.
    pending = std::move(still);
    if (pending.empty()) co_return;
  }
  for (const auto& group : pending) {
    const auto it = remembered_.find(group);
    const QString node = it == remembered_.end() ? QString() : q(it->second);
    logInfo(QStringLiteral("[selected] 组 \"%1\" 选择重放失败(等了约 8s,节点可能真的已不存在): %2")
                .arg(q(group), node));
  }
}

QCoro::Task<QString> SelectionSync::reapplySelectionsOnly(const SetupParams& params) {
  logInfo(QStringLiteral("[core] 配置未变化,跳过内核重载(不打断现有连接)"));
  // Cleared first so that a configuration without a text "mode" does not leave the previous mode
  // behind.
  mode_.reset();
  if (params.config.is_object() && params.config.contains("mode") &&
      params.config["mode"].is_string())
    mode_ = QString::fromStdString(params.config["mode"].get<std::string>());
  ipv6Intent_ = params.ipv6Intent;
  // An unchanged map sends nothing. The new map is stored before applySelections because that call
  // reads the member.
  if (!valueEquals(params.selectedMap, remembered_)) {
    remembered_ = params.selectedMap;
    co_await applySelections();
  }
  co_return QString();
}

void SelectionSync::resetGlobalSeed() {
  globalSeeded_ = false;
  // A seeding still under way compares its own number with this one, so it can no longer mark the
  // new state as seeded.
  ++globalSeedGeneration_;
  globalSeedInFlight_.reset();
}

QCoro::Task<void> SelectionSync::ensureGlobalSeeded() {
  if (globalSeeded_) co_return;
  if (globalSeedInFlight_) {
    // A copy of the slot is awaited because the member may be reset or replaced while this caller
    // waits.
    const AsyncSlot<bool> running = *globalSeedInFlight_;
    co_await running;
    co_return;
  }
  AsyncSlot<bool> mine;
  // Published before the first await, so calls that arrive during the seeding join it instead of
  // starting another.
  globalSeedInFlight_ = mine;
  auto alive = alive_;
  co_await reconcileGlobal();
  if (!*alive) {
    // Gone while seeding (the client exiting): the loop may not turn again, so the others
    // waiting for this seeding end now too.
    mine.setAndResumeNow(false);
    co_return;
  }
  // After a reset a newer seeding may have put its own slot here, and that one must stay.
  if (globalSeedInFlight_ && globalSeedInFlight_->sameAs(mine)) globalSeedInFlight_.reset();
  // Tells the waiters that the run has ended, not that GLOBAL was seeded; globalSeeded_ holds
  // that.
  mine.set(true);
}

QCoro::Task<void> SelectionSync::ensureGlobalSeededAfterStart() {
  // In global mode the traffic depends on this group, so the caller waits for it. Otherwise the
  // seeding goes on by itself.
  if (listenerActive_ && isGlobalMode()) {
    co_await ensureGlobalSeeded();
  } else {
    ensureGlobalSeeded();
  }
}

QCoro::Task<void> SelectionSync::reconcileGlobal() {
  auto alive = alive_;
  const int gen = globalSeedGeneration_;
  auto markSeeded = [this, gen] {
    // A reset during the run has changed the generation, and the result of the old one must not
    // count.
    if (globalSeedGeneration_ == gen) globalSeeded_ = true;
  };
  const auto remembered = remembered_.find("GLOBAL");
  const QString pick = remembered == remembered_.end() ? QString() : q(remembered->second);
  ControllerClient* core = source_ ? source_() : nullptr;
  if (!core) co_return;
  try {
    // One read first: a real node the user picked needs no seeding. fetchProxies answers {}
    // for a failed request.
    QJsonObject first = co_await core->fetchProxies();
    if (!*alive) co_return;
    if (!pick.isEmpty()) {
      const QString now =
          first.value(QStringLiteral("GLOBAL")).toObject().value(QStringLiteral("now")).toString();
      // With a pick, a failed read also ends the seeding, so a brief error does not lead to
      // another node being put in its place.
      if (first.isEmpty() ||
          globalReconcileAction(now, first, pick) == GlobalReconcileAction::none) {
        markSeeded();
        co_return;
      }
    }
    // Test results from up to 2 s before this moment still count as fresh.
    const QDateTime since = clock_.now().addMSecs(-2000);
    // Shared because the health check may finish after this coroutine has returned.
    auto checked = std::make_shared<bool>(false);
    if (seedHooks_.healthCheckProviders) {
      // The hook and the flag are passed as arguments, which are copied into the coroutine's
      // frame. Captures would belong to the temporary lambda, which is gone after the first
      // suspension.
      [](std::function<QCoro::Task<void>()> run, std::shared_ptr<bool> done) -> QCoro::Task<void> {
        try {
          co_await run();
        } catch (...) {
        }
        *done = true;
      }(seedHooks_.healthCheckProviders, checked);
    } else {
      *checked = true;
    }
    std::optional<QString> choice;
    bool choiceBeforeCheck = false;
    // The first pass takes the answer just read when there was one, and nothing holds it past
    // that pass: a large subscription's map is neither asked for twice in a row nor held while
    // the next one is read.
    std::optional<QJsonObject> unread;
    if (!first.isEmpty()) unread = std::exchange(first, QJsonObject());
    for (;;) {
      if (!*alive) co_return;
      if ((source_ ? source_() : nullptr) != core || gen != globalSeedGeneration_) co_return;
      // Sampled before the read below. If the check ends while a read is under way, that map may
      // lack the last results, so the final decision waits for the next pass.
      const bool wasChecked = *checked;
      QJsonObject proxies;
      if (unread) {
        proxies = *std::exchange(unread, std::nullopt);
      } else {
        proxies = co_await core->fetchProxies();
        if (!*alive) co_return;
      }
      // Checked again after the read: the answer of a replaced core or an outdated generation must
      // not lead to a selection.
      if ((source_ ? source_() : nullptr) != core || gen != globalSeedGeneration_) co_return;
      if (proxies.isEmpty() || !proxies.value(QStringLiteral("GLOBAL")).isObject()) co_return;
      const QJsonObject global = proxies.value(QStringLiteral("GLOBAL")).toObject();
      const QString now = global.value(QStringLiteral("now")).toString();
      if (!pick.isEmpty() &&
          globalReconcileAction(now, proxies, pick) == GlobalReconcileAction::none) {
        markSeeded();
        co_return;
      }
      QStringList members;
      for (const auto& m : global.value(QStringLiteral("all")).toArray()) members << m.toString();
      // An automatic group comes before any single node, since it can move to another node by
      // itself when one fails.
      if (const auto autoGroup = pickHealthyAutoGroup(members, proxies)) {
        if (*autoGroup == now) {
          markSeeded();
          co_return;
        }
        if (gen != globalSeedGeneration_) co_return;
        const QString globalName = QStringLiteral("GLOBAL");
        const QString target = *autoGroup;
        co_await selectProxyInGroup(*core, globalName, target);
        if (!*alive) co_return;
        markSeeded();
        logInfo(
            QStringLiteral("[global-seed] GLOBAL 指到自动选择组: %1(它会定期重测、自己换活节点)")
                .arg(*autoGroup));
        if (seedHooks_.scheduleUpdateGroups) seedHooks_.scheduleUpdateGroups();
        co_return;
      }
      if (wasChecked) {
        // Once the check is over no better evidence is coming, so a current node not known to be
        // dead is kept. Otherwise the first usable member is taken.
        if (!now.isEmpty() && isUsableMember(now, proxies)) {
          markSeeded();
          co_return;
        }
        for (const QString& m : members)
          if (isUsableMember(m, proxies)) {
            choice = m;
            break;
          }
        // Nothing usable was found. The state stays unseeded, so a later call tries again.
        if (!choice) co_return;
        break;
      }
      // While the check still runs, a node needs proof: a positive delay measured since the limit.
      // The current node is tried first to avoid a needless switch.
      if (!now.isEmpty() && bestAliveMember({now}, proxies, since)) {
        markSeeded();
        co_return;
      }
      choice = bestAliveMember(members, proxies, since);
      if (choice) {
        // Affects only the wording of the log line below.
        choiceBeforeCheck = true;
        break;
      }
      proxies = QJsonObject();  // not held while waiting for the next read
      // The loop polls every 300 ms and ends at the latest after the first full pass that began
      // with the check finished.
      co_await waits_.sleep(clock_, Millis(300));
    }
    if (gen != globalSeedGeneration_) co_return;
    const QString globalName = QStringLiteral("GLOBAL");
    const QString target = *choice;
    co_await selectProxyInGroup(*core, globalName, target);
    if (!*alive) co_return;
    markSeeded();
    logInfo(QStringLiteral("[global-seed] GLOBAL 首启兜底选到: %1").arg(*choice) +
            (choiceBeforeCheck && !*checked ? QStringLiteral("(测速中首个确认存活)") : QString()));
    if (seedHooks_.scheduleUpdateGroups) seedHooks_.scheduleUpdateGroups();
  } catch (const std::exception& e) {
    if (*alive)
      logInfo(QStringLiteral("[global-seed] 兜底失败: %1").arg(QString::fromUtf8(e.what())));
  }
}

void SelectionSync::startSelectionWatch() {
  // Starting twice must not leave two timers running, and without the helper the watch stays off.
  stopSelectionWatch();
  if (useHelper_) armWatch();
}

void SelectionSync::stopSelectionWatch() {
  if (watchTimer_) clock_.cancel(*watchTimer_);
  watchTimer_.reset();
}

void SelectionSync::armWatch() {
  auto alive = alive_;
  watchTimer_ = clock_.schedule(Millis(5000), [this, alive] {
    if (!*alive) return;
    // The timer fires once, so it is armed again first. A comparison that takes longer than 5 s is
    // not doubled, because reconcileRunning_ turns the next one away.
    armWatch();
    reconcileGroupsAfterRestart();
  });
}

QCoro::Task<QJsonObject> SelectionSync::fetchRememberedGroups(ControllerClient& core) {
  QStringList names;
  for (const auto& [g, n] : remembered_) names << q(g);
  if (!names.contains(QStringLiteral("GLOBAL"))) names << QStringLiteral("GLOBAL");
  // Few groups are read one by one and many with a single request for the whole map. Five
  // remembered groups without GLOBAL make six names and take the single request.
  if (names.size() >= 6) {
    QJsonObject all = co_await core.fetchProxies();
    co_return all;
  }
  QJsonObject out;
  auto alive = alive_;
  for (const QString& n : names) {
    const std::optional<QJsonObject> one = co_await core.fetchProxy(n);
    // The client goes with its core, and the retired cores with this sync's owner.
    if (!*alive) throw OwnerGoneError();
    if (one) out.insert(n, *one);
  }
  // An empty result would look like a core without drift. The exception ends this comparison, and
  // the next timer tick tries again.
  if (out.isEmpty()) throw std::runtime_error("reconcile: 一个组都没拿到");
  co_return out;
}

QCoro::Task<void> SelectionSync::reconcileGroupsAfterRestart() {
  ControllerClient* core = source_ ? source_() : nullptr;
  if (!core || !listenerActive_ || reconcileRunning_) co_return;
  auto alive = alive_;
  reconcileRunning_ = true;
  try {
    const QJsonObject proxies = co_await fetchRememberedGroups(*core);
    if (!*alive) co_return;
    bool drift = false;
    for (const auto& [group, node] : remembered_) {
      const QJsonObject e = proxies.value(q(group)).toObject();
      // Only a Selector is expected to stay on the user's pick; other group types change their
      // node by themselves.
      if (e.value(QStringLiteral("type")).toString() != QStringLiteral("Selector")) continue;
      // A saved node that is no longer a member cannot be selected, so replaying it would fail at
      // each tick.
      if (e.contains(QStringLiteral("all")) &&
          !e.value(QStringLiteral("all")).toArray().contains(QJsonValue(q(node))))
        continue;
      const QString now = e.value(QStringLiteral("now")).toString();
      // With "A" saved and still a member, a current "B" is drift, and one such group is enough to
      // replay everything. An empty current node says nothing and is ignored.
      if (!now.isEmpty() && now != q(node)) {
        drift = true;
        break;
      }
    }
    bool replay = drift;
    if (!drift && !remembered_.contains("GLOBAL")) {
      const QString now = proxies.value(QStringLiteral("GLOBAL"))
                              .toObject()
                              .value(QStringLiteral("now"))
                              .toString();
      const Millis t = clock_.monotonic();
      // With no GLOBAL pick to compare, a built-in policy there is the sign of a restart. It can
      // persist when no node is usable, so this replay runs at most once in 60 s instead of at
      // each 5 s tick.
      if (isBuiltinPolicyName(now) &&
          (!lastGlobalBuiltinReplayAt_ || t - *lastGlobalBuiltinReplayAt_ > Millis(60000))) {
        lastGlobalBuiltinReplayAt_ = t;
        replay = true;
      }
    }
    if (replay) {
      ++watchReplays_;
      logInfo(
          QStringLiteral("[TUN reconcile] 核选择漂移(疑似 helper 静默重启),重放模式+选择+兜底"));
      if (seedHooks_.restartTrafficStream) seedHooks_.restartTrafficStream();
      // The mode goes back before the selections, and GLOBAL comes last because its check relies
      // on the picks already sent.
      if (seedHooks_.reapplyMode) co_await seedHooks_.reapplyMode();
      if (!*alive) co_return;
      co_await applySelections();
      if (!*alive) co_return;
      co_await reconcileGlobal();
      if (!*alive) co_return;
    }
  } catch (...) {
  }
  // Reached after success and after an error alike. The early returns above happen only once the
  // object is gone, so the flag cannot stay set on a living one.
  if (*alive) reconcileRunning_ = false;
}

// ---------------------------------------------------------------------------------------------

std::optional<TextMap<std::string>> SelectedMapReconciler::reconcile(
    const std::vector<Group>& groups, const TextMap<std::string>& saved,
    const std::set<std::string>& pending) {
  // None means that the saved map needs no change. The steps below read from the untouched saved
  // map and write to a copy, so no step sees another's edits while it walks the entries.
  if (saved.empty()) return std::nullopt;
  TextMap<std::string> result = saved;
  bool changed = false;
  auto findGroup = [&](const std::string& name) -> const Group* {
    for (const auto& g : groups)
      if (g.name == name) return &g;
    return nullptr;
  };
  auto hasMember = [](const Group& g, const std::string& node) {
    return std::any_of(g.all.begin(), g.all.end(), [&](const Proxy& p) { return p.name == node; });
  };

  // 1. Follow the core where the saved node is still a member.
  for (const auto& g : groups) {
    if (g.type != GroupType::Selector) continue;
    const auto it = saved.find(g.name);
    // A pending group is left alone in all three steps, so its saved entry is not overwritten from
    // the core's report.
    if (it == saved.end() || it->second.empty() || pending.count(g.name)) continue;
    if (!hasMember(g, it->second)) continue;
    // With X saved and still a member while the core reports Y, the record becomes Y. A core that
    // reports no current node changes nothing.
    if (!g.now || g.now->empty() || *g.now == it->second) continue;
    logInfo(QStringLiteral("[selectedMap] %1: 记录=%2 内核=%3 → 跟内核")
                .arg(q(g.name), q(it->second), q(*g.now)));
    result.insert_or_assign(g.name, *g.now);
    changed = true;
  }

  // 2. Groups that vanished, each logged once.
  if (!groups.empty()) {
    // Runs only with a non-empty group list, since an empty one would make all saved groups look
    // gone.
    std::set<std::string> vanished;
    for (const auto& [group, node] : saved) {
      if (findGroup(group) || pending.count(group)) continue;
      if (!lastVanishedGroups_.count(group)) vanished.insert(group);
    }
    // A group reported missing in the very next refresh again is not logged again.
    lastVanishedGroups_ = vanished;
    for (const auto& [group, node] : saved) {
      if (!vanished.count(group)) continue;
      logInfo(QStringLiteral("[selectedMap] %1: 组已不存在 → 清掉过期记录").arg(q(group)));
      TextMap<std::string> next;
      for (const auto& e : result)
        if (e.first != group) next.insert_or_assign(e.first, e.second);
      result = std::move(next);
      changed = true;
    }
  }

  // 3. Saved nodes that left their Selector group.
  std::set<std::string> departed;
  // The set serves the lookup in the next call; this list keeps the saved map's order for the log
  // lines and the toast.
  std::vector<std::pair<std::string, std::string>> departedOrdered;
  for (const auto& [group, node] : saved) {
    if (node.empty() || pending.count(group)) continue;
    const Group* g = findGroup(group);
    // A group that lists no members gives no evidence that the node left, so its record stays.
    if (!g || g->type != GroupType::Selector || g->all.empty() || hasMember(*g, node)) continue;
    std::string key = group;
    // The zero byte parts the names: without it, group "ab" with node "c" and group "a" with node
    // "bc" would share one key.
    key.push_back('\0');
    key += node;
    if (lastDepartedPicks_.count(key)) continue;
    departed.insert(key);
    departedOrdered.emplace_back(group, node);
  }
  lastDepartedPicks_ = departed;
  bool toasted = false;
  for (const auto& [group, node] : departedOrdered) {
    const Group* g = findGroup(group);
    const std::string now = g && g->now ? *g->now : std::string();
    logInfo(QStringLiteral(
                "[selectedMap] %1: 记录的节点已不在组里(改名/下架)→ 清掉,显示内核实际选择 %2")
                .arg(q(group), now.empty() ? QStringLiteral("-") : q(now)));
    // One toast covers the whole call, for the first group whose current node is known. The others
    // only get their log lines.
    if (!toasted && !now.empty()) {
      toasted = true;
      const QString text = userMessage(
          "selectedNodeGone", "Your selected node is no longer available. Switched to {1}.", q(now));
      if (!text.isEmpty()) showToast(text);
    }
    TextMap<std::string> next;
    for (const auto& e : result)
      if (e.first != group) next.insert_or_assign(e.first, e.second);
    result = std::move(next);
    changed = true;
  }
  if (!changed) return std::nullopt;
  return result;
}

}  // namespace vusk
