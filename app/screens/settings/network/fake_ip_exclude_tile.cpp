/*
 * Edits the stored fake-ip exclusions and tells whether they matter for the running configuration.
 * The tile judges the DNS section once, when it is built, and combines that answer with the
 * current entry count each time its subtitle is read. The editor checks typed entries against the
 * stored list and sends each changed list to the settings actions; the setting's listener brings
 * the stored result back into the editor. Both objects register listeners that capture them, and
 * both must remove these on destruction.
 */
#include "screens/settings/network/fake_ip_exclude_tile.h"

#include <QQmlEngine>

#include "foundation/single_key_settings.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "models/profile.h"
#include "settings_actions/settings_actions.h"

namespace vusk::screens::settings {

namespace {

// A text field of the section, trimmed and in lower case; none when absent or not a text.
std::optional<QString> lowerText(const Json& dns, const char* key) {
  const auto it = dns.find(key);
  // The type is checked first because get<std::string>() throws on a value that is not a string.
  if (it == dns.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>()).trimmed().toLower();
}

}  // namespace

FakeIpExcludeApplies fakeIpExcludeApplies(const std::optional<Json>& dns) {
  if (!dns || !dns->is_object()) return FakeIpExcludeApplies::unknown;
  const auto enable = dns->find("enable");
  // Only an explicit boolean false counts as disabled; a missing `enable` or one of another type
  // goes on to the mode check.
  if (enable != dns->end() && enable->is_boolean() && !enable->get<bool>())
    return FakeIpExcludeApplies::notFakeIp;
  // An empty optional differs from any text, so a missing mode also ends here. " Fake-IP " is
  // trimmed and lowered to "fake-ip" and passes.
  if (lowerText(*dns, "enhanced-mode") != QStringLiteral("fake-ip"))
    return FakeIpExcludeApplies::notFakeIp;
  const std::optional<QString> filter = lowerText(*dns, "fake-ip-filter-mode");
  // A missing or empty filter mode counts as blacklist; "whitelist" or "rule" makes the exclusions
  // ineffective.
  if (filter && !filter->isEmpty() && *filter != QStringLiteral("blacklist"))
    return FakeIpExcludeApplies::otherFilterMode;
  return FakeIpExcludeApplies::yes;
}

QString fakeIpExcludeSubtitle(FakeIpExcludeApplies applies, qsizetype count) {
  switch (applies) {
    case FakeIpExcludeApplies::notFakeIp:
      return userMessage("fakeIpExcludeNotFakeIp",
                         "The current subscription does not use fake-ip; nothing to set");
    case FakeIpExcludeApplies::otherFilterMode:
      return userMessage("fakeIpExcludeOtherMode",
                         "The current subscription uses whitelist / rule mode; this setting has "
                         "no effect");
    case FakeIpExcludeApplies::yes:
    // With no configuration to judge by, the tile shows the same text as when the exclusions
    // apply.
    case FakeIpExcludeApplies::unknown:
      break;
  }
  if (count > 0) return userMessage("fakeIpExcludeCount", "{1} added", static_cast<int>(count));
  return userMessage("fakeIpExcludeDesc",
                     "If an app misbehaves under fake-ip (game matchmaking, company intranet, "
                     "banking apps), add its domain here to resolve it to the real address");
}

std::optional<QString> validateFakeIpExcludeEntry(const QString& text, const QStringList& list) {
  const std::optional<std::string> normalised = normalizeDomainEntry(text.toStdString());
  if (!normalised) return userMessage("fakeIpExcludeInvalid", "Not a valid domain pattern");
  // Both spellings are looked up, the typed and the normalised one, so an entry is recognised in
  // either form.
  const bool held = list.contains(text) || list.contains(QString::fromStdString(*normalised));
  // With 199 entries a new one still passes and becomes the 200th; with 200, only an entry already
  // held passes.
  if (list.size() >= kFakeIpExcludeLimit && !held)
    return userMessage("fakeIpExcludeFull", "At most {1} entries", kFakeIpExcludeLimit);
  return std::nullopt;
}

// ---- the editor ----

FakeIpExcludeEditor::FakeIpExcludeEditor(SettingsActions& actions, QObject* parent)
    : QObject(parent) {
  SettingsActions* owner = &actions;
  ListEditorTile tile;
  tile.title = title();
  tile.items = fakeIpExcludeSetting().value();
  tile.hint = hint();
  // The list the check counts is the one stored now, not the one the editor was opened with.
  tile.validator = [](const QString& text) {
    return validateFakeIpExcludeEntry(text, fakeIpExcludeSetting().value());
  };
  // Captures the actions rather than the editor, so a store still under way does not need the
  // page; the actions must outlive it.
  tile.onChanged = [owner](QStringList next) {
    std::vector<std::string> entries;
    entries.reserve(static_cast<std::size_t>(next.size()));
    for (const QString& e : next) entries.push_back(e.toStdString());
    startDetached(owner->setFakeIpExclusions(std::move(entries)));
  };
  editor_ = std::make_unique<ui::KeyValueEditorModel>(std::move(tile));
  // The unique_ptr deletes the model, so the QML engine must not treat it as its own.
  QQmlEngine::setObjectOwnership(editor_.get(), QQmlEngine::CppOwnership);
  watch_ =
      fakeIpExcludeSetting().listen([this](const QStringList& list) { editor_->setValues(list); });
}

FakeIpExcludeEditor::~FakeIpExcludeEditor() { fakeIpExcludeSetting().unlisten(watch_); }

QString FakeIpExcludeEditor::title() const {
  return userMessage("fakeIpExclude", "fake-ip exclusions");
}

QString FakeIpExcludeEditor::hint() const {
  return userMessage("fakeIpExcludeHint", "e.g. example.com or +.example.com");
}

// ---- the tile ----

FakeIpExcludeTile::FakeIpExcludeTile(SettingsActions& actions, std::optional<Json> runningDns,
                                     QObject* parent)
    : QObject(parent), actions_(&actions), applies_(fakeIpExcludeApplies(runningDns)) {
  // Only the count in the subtitle can change this way; applies_ keeps its first answer for the
  // tile's whole life.
  watch_ = fakeIpExcludeSetting().listen([this](const QStringList&) { emit changed(); });
}

FakeIpExcludeTile::~FakeIpExcludeTile() { fakeIpExcludeSetting().unlisten(watch_); }

QString FakeIpExcludeTile::title() const {
  return userMessage("fakeIpExclude", "fake-ip exclusions");
}

QString FakeIpExcludeTile::subtitle() const {
  return fakeIpExcludeSubtitle(applies_, fakeIpExcludeSetting().value().size());
}

FakeIpExcludeEditor* FakeIpExcludeTile::openEditor() {
  // Made without a parent and given to the QML engine, which deletes it; the editor's destructor
  // then removes its listener.
  auto* page = new FakeIpExcludeEditor(*actions_);
  QQmlEngine::setObjectOwnership(page, QQmlEngine::JavaScriptOwnership);
  return page;
}

}  // namespace vusk::screens::settings
