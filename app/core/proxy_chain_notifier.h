#pragma once

// The chain page's operations: add, select, delete, rename chains and set their ends; apply a
// change (save, then rebuild); load and save the store with its write freeze, so that a store
// that could not be read is never overwritten by an empty one.

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <qcoro/qcorotask.h>

#include "core_config/proxy_chain.h"

namespace vusk {

class ProxyChainNotifier {
 public:
  static constexpr int kMaxChains = 8;

  struct Hooks {
    // The rebuild after an applied change (guarded setup and group refresh); may throw.
    std::function<QCoro::Task<void>(bool select)> rebuild;
    // Names a chain label must not collide with (nodes, groups, built-ins, chain groups).
    std::function<std::set<std::string>()> reservedNames;
    std::function<void(const QString&)> log;
  };

  ProxyChainNotifier(ProxyChainStore& store, Hooks hooks);

  const ProxyChainConfig& state() const { return state_; }
  bool writeFrozen() const { return frozen_; }

  QCoro::Task<ProxyChainConfig> loadProxyChain();
  // The first load of the page: loads and publishes.
  QCoro::Task<void> loadProxyChainForView();
  // Refuses to write while frozen (logged); a failed write is logged and passed on.
  QCoro::Task<void> saveProxyChainGuarded(ProxyChainConfig state);

  QCoro::Task<bool> addProxyChain();
  QCoro::Task<void> selectProxyChain(int index);
  QCoro::Task<void> deleteProxyChain(int index);
  QCoro::Task<void> setProxyChainEntry(std::optional<std::string> node);
  QCoro::Task<void> setProxyChainExit(std::optional<std::string> node);
  QCoro::Task<void> renameProxyChain(QString label);
  QCoro::Task<void> applyProxyChain(ProxyChainConfig state, bool select = true);
  QCoro::Task<void> setChainStateAndSave(ProxyChainConfig state);
  QCoro::Task<void> resetProxyChains();

  static bool isChainEmpty(const ProxyChainSpec& chain);
  static bool isChainComplete(const ProxyChainSpec& chain);

 private:
  void log(const QString& line) const;
  ProxyChainStore& store_;
  Hooks hooks_;
  ProxyChainConfig state_;
  bool frozen_ = false;
};

}  // namespace vusk
