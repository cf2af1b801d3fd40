#include "foundation/single_key_settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace vusk {

SettingHolder<bool>& lanBypassSetting() {
  static SettingHolder<bool> h(true);
  return h;
}
SettingHolder<bool>& useLocalDnsSetting() {
  static SettingHolder<bool> h(false);
  return h;
}
SettingHolder<bool>& ipv6UserChoiceSetting() {
  static SettingHolder<bool> h(false);
  return h;
}
SettingHolder<QString>& dnsUpstreamCustomSetting() {
  static SettingHolder<QString> h{QString()};
  return h;
}
SettingHolder<QStringList>& fakeIpExcludeSetting() {
  static SettingHolder<QStringList> h{QStringList()};
  return h;
}
SettingHolder<std::optional<RegionGroups>>& nodeSortRegionsSetting() {
  static SettingHolder<std::optional<RegionGroups>> h{std::nullopt};
  return h;
}

namespace {

QCoro::Task<void> loadBool(PreferencesStore& store, const char* key, bool def,
                           SettingHolder<bool>& holder) {
  try {
    holder.set(co_await store.prefsGetBool(QString::fromLatin1(key), def));
  } catch (...) {
  }
}

QCoro::Task<void> readDeveloperMode(PreferencesStore* store) {
  try {
    const bool stored =
        co_await store->prefsGetBool(QString::fromLatin1(prefkey::kDeveloperMode), false);
    developerModeSetting(*store).set(stored);
  } catch (...) {
  }
}

}  // namespace

SettingHolder<bool>& developerModeSetting(PreferencesStore& store) {
  static std::unique_ptr<SettingHolder<bool>> holder;
  if (!holder) {
    holder = std::make_unique<SettingHolder<bool>>(false);
    // Started, not awaited: the holder shows false until the stored value arrives.
    [](PreferencesStore* s) -> QCoro::Task<void> { co_await readDeveloperMode(s); }(&store);
  }
  return *holder;
}

QCoro::Task<void> loadLanBypass(PreferencesStore& store) {
  co_await loadBool(store, prefkey::kLanBypass, true, lanBypassSetting());
}
QCoro::Task<void> loadIpv6UserChoice(PreferencesStore& store) {
  co_await loadBool(store, prefkey::kIpv6UserChoice, false, ipv6UserChoiceSetting());
}
QCoro::Task<void> loadUseLocalDns(PreferencesStore& store) {
  co_await loadBool(store, prefkey::kUseLocalDns, false, useLocalDnsSetting());
}

QCoro::Task<void> loadNodeSortRegions(
    PreferencesStore& store, std::function<std::optional<RegionGroups>(const QJsonValue&)> parse) {
  std::optional<RegionGroups> result;
  try {
    const auto text = co_await store.prefsGetString(QString::fromLatin1(prefkey::kNodeSortRegions));
    if (text && !text->isEmpty()) {
      // Wrapped so that a bare value is accepted: the stored text is the array itself.
      const QByteArray wrapped = "[" + text->toUtf8() + "]";
      QJsonParseError err{};
      const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &err);
      if (err.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == 1) {
        QJsonObject o;
        o.insert(QStringLiteral("regions"), doc.array().at(0));
        result = parse(o);
      }
    }
  } catch (...) {
    result.reset();
  }
  nodeSortRegionsSetting().set(result);
}

QCoro::Task<void> loadFakeIpExclude(PreferencesStore& store,
                                    std::function<QStringList(const QStringList&)> clean) {
  try {
    const auto text = co_await store.prefsGetString(QString::fromLatin1(prefkey::kFakeIpExclude));
    QStringList out;
    if (text && !text->isEmpty()) {
      const QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8());
      if (doc.isArray()) {
        QStringList entries;
        bool allTexts = true;
        for (const QJsonValue& v : doc.array()) {
          if (!v.isString()) {
            allTexts = false;
            break;
          }
          entries << v.toString();
        }
        if (allTexts) out = clean(entries);
      }
    }
    fakeIpExcludeSetting().set(out);
  } catch (...) {
  }
}

}  // namespace vusk
