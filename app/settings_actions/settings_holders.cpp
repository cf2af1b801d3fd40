#include "settings_actions/settings_holders.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace vusk {

namespace {
std::optional<std::int64_t>& brandColorVariable() {
  static std::optional<std::int64_t> argb;
  return argb;
}
}  // namespace

std::optional<std::int64_t> appUserBrandColor() { return brandColorVariable(); }
void setAppUserBrandColor(std::optional<std::int64_t> argb) { brandColorVariable() = argb; }

namespace holders {
const HolderDef<std::optional<std::int64_t>> brandColorHolder{
    QString(), [](state::Ref&) { return appUserBrandColor(); }};
}  // namespace holders

QString encodeNodeLine(const NodeLine& line) {
  const QJsonObject o{{QStringLiteral("name"), QString::fromStdString(line.name)},
                      {QStringLiteral("host"), QString::fromStdString(line.host)}};
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<NodeLine> decodeNodeLine(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  const QJsonObject o = doc.object();
  if (!o.value(QStringLiteral("host")).isString()) return std::nullopt;
  const QString host = o.value(QStringLiteral("host")).toString().trimmed();
  if (host.isEmpty()) return std::nullopt;
  NodeLine line;
  line.host = host.toStdString();
  line.name = o.value(QStringLiteral("name")).toString().toStdString();
  return line;
}

bool sameNodeLine(const std::optional<NodeLine>& a, const std::optional<NodeLine>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->name == b->name && a->host == b->host);
}

std::shared_ptr<NodeLineNotifier> NodeLineNotifier::create(PreferencesStore& prefs) {
  std::shared_ptr<NodeLineNotifier> holder(new NodeLineNotifier(prefs));
  loadNodeLine(holder);  // started, not awaited
  return holder;
}

void NodeLineNotifier::take(std::optional<NodeLine> line) {
  if (sameNodeLine(line_, line)) return;
  line_ = std::move(line);
  const auto listeners = listeners_;
  for (const auto& [id, fn] : listeners) fn(line_);
}

int NodeLineNotifier::listen(Listener fn) {
  listeners_.emplace(++next_, std::move(fn));
  return next_;
}

QCoro::Task<void> NodeLineNotifier::loadNodeLine(std::weak_ptr<NodeLineNotifier> holder) {
  PreferencesStore* prefs = nullptr;
  {
    auto h = holder.lock();
    if (!h) co_return;
    prefs = &h->prefs_;
  }
  std::optional<QString> text;
  const QString key = QString::fromLatin1(kNodeLineKey);
  try {
    text = co_await prefs->prefsGetString(key);
  } catch (...) {
    text.reset();
  }
  auto h = holder.lock();
  if (!h) co_return;
  h->loaded_ = true;
  h->take(decodeNodeLine(text));
}

void setProfiles(state::Container& c, std::vector<Profile> profiles) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    next.profiles = profiles;
    return next;
  });
}

void removeProfileFromConfig(state::Container& c, const std::string& id) {
  std::vector<Profile> kept = c.read(holders::configHolder).profiles;
  kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const Profile& p) { return p.id == id; }),
             kept.end());
  setProfiles(c, std::move(kept));
}

std::int64_t incrementCheckIpNum(state::Container& c) {
  const std::int64_t next = c.read(holders::checkIpNumProvider) + 1;
  setAppStateField(c, &AppState::checkIpNum, next);
  return next;
}

void scheduleCheckIpNumIncrement(state::Container& c, Debouncer& debouncer) {
  debouncer.debounceTask(
      FunctionTag::addCheckIpNum, [&c] { incrementCheckIpNum(c); }, kDefaultDebounce);
}

void updateAppBrightness(state::Container& c, std::optional<Brightness> brightness) {
  setAppStateField(c, &AppState::brightness, brightness);
}

}  // namespace vusk
