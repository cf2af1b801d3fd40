#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/preferences_store.h"

namespace vusk {

// An observable process-wide value: a change notifies every listener (UI thread only).
template <typename T>
class SettingHolder {
 public:
  using Listener = std::function<void(const T&)>;
  explicit SettingHolder(T initial) : value_(std::move(initial)) {}
  const T& value() const { return value_; }
  void set(T v) {
    if (v == value_) return;
    value_ = std::move(v);
    for (const auto& [id, fn] : listeners_) fn(value_);
  }
  int listen(Listener fn) {
    listeners_.emplace(++next_, std::move(fn));
    return next_;
  }
  void unlisten(int id) { listeners_.erase(id); }

 private:
  T value_;
  std::map<int, Listener> listeners_;
  int next_ = 0;
};

using RegionGroups = QList<QStringList>;

// The holders of the single-key settings that live in foundation (the two mode holders, typed
// by enumerations of the data models, are declared with those enumerations).
SettingHolder<bool>& lanBypassSetting();                               // true
SettingHolder<bool>& useLocalDnsSetting();                             // false
SettingHolder<bool>& ipv6UserChoiceSetting();                          // false
SettingHolder<QString>& dnsUpstreamCustomSetting();                    // ""
SettingHolder<QStringList>& fakeIpExcludeSetting();                    // empty
SettingHolder<std::optional<RegionGroups>>& nodeSortRegionsSetting();  // none
// The developer-mode flag (false until the stored value has been read on first use).
SettingHolder<bool>& developerModeSetting(PreferencesStore& store = preferencesStore());

// Start-up loaders: each returns when done and never fails outward; a failure leaves its holder
// as it was (loadNodeSortRegions sets none).
QCoro::Task<void> loadLanBypass(PreferencesStore& store);
QCoro::Task<void> loadIpv6UserChoice(PreferencesStore& store);
QCoro::Task<void> loadUseLocalDns(PreferencesStore& store);
// The list readers come from the data models: `parseRegionGroups` takes {"regions": value},
// `cleanDomainList` the entries as texts.
QCoro::Task<void> loadNodeSortRegions(
    PreferencesStore& store, std::function<std::optional<RegionGroups>(const QJsonValue&)> parse);
QCoro::Task<void> loadFakeIpExclude(PreferencesStore& store,
                                    std::function<QStringList(const QStringList&)> clean);

// A text setting read by member name (unknown or missing gives the reader's default).
template <typename E>
QCoro::Task<void> loadNamedSetting(PreferencesStore& store, QString key, SettingHolder<E>& holder,
                                   std::function<E(const std::optional<QString>&)> fromName) {
  try {
    const auto text = co_await store.prefsGetString(key);
    holder.set(fromName(text));
  } catch (...) {
  }
}

// "vusk_dns_upstream" by member name, then the custom text ("" when missing).
template <typename E>
QCoro::Task<void> loadDnsUpstream(PreferencesStore& store, SettingHolder<E>& modeHolder,
                                  std::function<E(const std::optional<QString>&)> fromName) {
  try {
    const auto mode = co_await store.prefsGetString(QString::fromLatin1(prefkey::kDnsUpstream));
    const auto custom =
        co_await store.prefsGetString(QString::fromLatin1(prefkey::kDnsUpstreamCustom));
    modeHolder.set(fromName(mode));
    dnsUpstreamCustomSetting().set(custom.value_or(QString()));
  } catch (...) {
  }
}

}  // namespace vusk
