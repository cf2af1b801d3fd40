#include "core/proxy_chain_notifier.h"

#include <algorithm>
#include <filesystem>

#include "core/quit_coordinator.h"

namespace vusk {

namespace {
ProxyChainConfig emptyState() { return makeProxyChainConfig({}); }
}  // namespace

ProxyChainNotifier::ProxyChainNotifier(ProxyChainStore& store, Hooks hooks)
    : store_(store), hooks_(std::move(hooks)), state_(emptyState()) {}

void ProxyChainNotifier::log(const QString& line) const {
  if (hooks_.log) hooks_.log(line);
}

bool ProxyChainNotifier::isChainEmpty(const ProxyChainSpec& c) {
  return !c.entry && !c.exit && (!c.label || c.label->empty());
}

bool ProxyChainNotifier::isChainComplete(const ProxyChainSpec& c) {
  return c.entry && c.exit && *c.entry != *c.exit;
}

QCoro::Task<ProxyChainConfig> ProxyChainNotifier::loadProxyChain() {
  std::error_code ec;
  if (!std::filesystem::exists(store_.file(), ec)) {
    frozen_ = false;
    co_return emptyState();
  }
  ProxyChainText text;
  std::exception_ptr readError;
  try {
    text = co_await store_.readProxyChainText();
  } catch (...) {
    readError = std::current_exception();
  }
  if (readError) {
    frozen_ = true;
    log(QStringLiteral("[proxy_chain] load 解密失败,冻结写入防覆盖丢数据: ") +
        quitErrorText(readError));
    co_return emptyState();
  }
  if (QString::fromStdString(text.text).trimmed().isEmpty()) {
    frozen_ = false;
    co_return emptyState();
  }
  ProxyChainConfig state;
  bool singleForm = false;
  std::exception_ptr parseError;
  try {
    const ConfigValue json = ConfigValue::parse(text.text);
    if (!json.is_object()) throw std::invalid_argument("the store is not a map");
    const auto chains = json.find("chains");
    singleForm = chains == json.end() || !chains->is_array() || chains->empty();
    state = proxyChainConfigFromJson(json);
  } catch (...) {
    parseError = std::current_exception();
  }
  if (parseError) {
    frozen_ = true;
    log(QStringLiteral("[proxy_chain] load 解析失败,冻结写入: ") + quitErrorText(parseError));
    co_return emptyState();
  }
  frozen_ = false;
  if (text.legacy || singleForm) {
    try {
      co_await store_.save(state);
      log(QStringLiteral("[proxy_chain] 旧格式已转存为当前格式"));
    } catch (...) {
      // Read again in the old form next time.
    }
  }
  co_return state;
}

QCoro::Task<void> ProxyChainNotifier::loadProxyChainForView() {
  ProxyChainConfig loaded = co_await loadProxyChain();
  state_ = std::move(loaded);
}

QCoro::Task<void> ProxyChainNotifier::saveProxyChainGuarded(ProxyChainConfig state) {
  if (frozen_) {
    log(QStringLiteral("[proxy_chain] 旧密文未解开,拒绝 save 覆盖(防丢数据)"));
    co_return;
  }
  std::exception_ptr error;
  try {
    co_await store_.save(std::move(state));
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    log(QStringLiteral("[proxy_chain] save 失败: ") + quitErrorText(error));
    std::rethrow_exception(error);
  }
}

QCoro::Task<void> ProxyChainNotifier::setChainStateAndSave(ProxyChainConfig state) {
  state_ = state;
  co_await saveProxyChainGuarded(std::move(state));
}

QCoro::Task<void> ProxyChainNotifier::applyProxyChain(ProxyChainConfig state, bool select) {
  state_ = state;
  try {
    co_await saveProxyChainGuarded(std::move(state));
  } catch (...) {
    // Logged by the save; the rebuild still follows the state in memory.
  }
  std::exception_ptr error;
  try {
    if (hooks_.rebuild) {
      QCoro::Task<void> rebuild = hooks_.rebuild(select);
      co_await std::move(rebuild);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) log(QStringLiteral("[proxy_chain] 配置重建失败: ") + quitErrorText(error));
}

QCoro::Task<bool> ProxyChainNotifier::addProxyChain() {
  for (std::size_t i = 0; i < state_.chains.size(); ++i) {
    if (isChainEmpty(state_.chains[i])) {
      co_await selectProxyChain(static_cast<int>(i));
      co_return true;
    }
  }
  if (static_cast<int>(state_.chains.size()) >= kMaxChains) co_return false;
  ProxyChainConfig next = state_;
  next.chains.push_back(ProxyChainSpec{});
  next.chains = normalizeProxyChains(std::move(next.chains));
  next.current = static_cast<int>(next.chains.size()) - 1;
  co_await setChainStateAndSave(std::move(next));
  co_return true;
}

QCoro::Task<void> ProxyChainNotifier::selectProxyChain(int index) {
  if (index < 0 || index >= static_cast<int>(state_.chains.size()) || index == state_.current)
    co_return;
  ProxyChainConfig next = state_;
  next.current = index;
  co_await setChainStateAndSave(std::move(next));
}

QCoro::Task<void> ProxyChainNotifier::deleteProxyChain(int index) {
  if (index < 0 || index >= static_cast<int>(state_.chains.size())) co_return;
  ProxyChainConfig next = state_;
  const bool wasComplete = isChainComplete(next.chains[static_cast<std::size_t>(index)]);
  next.chains.erase(next.chains.begin() + index);
  if (next.chains.empty()) next.chains = normalizeProxyChains({ProxyChainSpec{}});
  const int last = static_cast<int>(next.chains.size()) - 1;
  if (index < next.current || next.current > last) next.current = next.current - 1;
  next.current = std::clamp(next.current, 0, last);
  if (wasComplete) {
    co_await applyProxyChain(std::move(next), false);
  } else {
    co_await setChainStateAndSave(std::move(next));
  }
}

QCoro::Task<void> ProxyChainNotifier::setProxyChainExit(std::optional<std::string> node) {
  ProxyChainConfig next = state_;
  auto& chain = next.chains.at(static_cast<std::size_t>(next.current));
  if (node && chain.entry == node) co_return;  // entry and exit never the same node
  chain.exit = node;
  co_await applyProxyChain(std::move(next), true);
}

QCoro::Task<void> ProxyChainNotifier::setProxyChainEntry(std::optional<std::string> node) {
  ProxyChainConfig next = state_;
  auto& chain = next.chains.at(static_cast<std::size_t>(next.current));
  if (node && chain.exit == node) co_return;
  chain.entry = node;
  co_await applyProxyChain(std::move(next), true);
}

QCoro::Task<void> ProxyChainNotifier::renameProxyChain(QString label) {
  const std::string trimmed = label.trimmed().toStdString();
  ProxyChainConfig next = state_;
  auto& chain = next.chains.at(static_cast<std::size_t>(next.current));
  if (trimmed == chain.label.value_or(std::string())) co_return;
  if (trimmed.empty()) {
    chain.label.reset();
  } else {
    std::set<std::string> reserved =
        hooks_.reservedNames ? hooks_.reservedNames() : std::set<std::string>{};
    reserved.erase(chainNodeName(chain.label));
    std::string candidate = trimmed;
    for (int n = 2; reserved.count(chainNodeName(candidate)) != 0; ++n)
      candidate = trimmed + " " + std::to_string(n);
    chain.label = candidate;
  }
  co_await applyProxyChain(std::move(next), false);
}

QCoro::Task<void> ProxyChainNotifier::resetProxyChains() {
  std::error_code ec;
  std::filesystem::remove(store_.file(), ec);
  frozen_ = false;
  state_ = emptyState();
  co_return;
}

}  // namespace vusk
