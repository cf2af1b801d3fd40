/*
 * Wires a ProxyChainNotifier to hooks that a test steers through plain fields: groups supplies the
 * node names, answer replies to text prompts, and rebuilds counts the rebuilds, which rebuildGate
 * can hold back. make() loads the saved chain before returning the notifier, so the file must be
 * prepared first. stored() reads the file back through a second store, separate from the
 * notifier's memory.
 */
#pragma once

// A chain notifier over a real enciphered store in a temporary folder, with subscription groups
// the test sets, and a toast host that records every toast.

#include <fstream>
#include <memory>
#include <vector>

#include "core/proxy_chain_notifier.h"
#include "foundation/toasts.h"
#include "net/async_slot.h"
#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::test {

class ToastRecorder : public ToastHost {
 public:
  ToastRecorder() { setToastHost(this); }
  ~ToastRecorder() override {
    // Clears the host only if it is still this recorder, so one installed later is not removed.
    if (toastHost() == this) setToastHost(nullptr);
  }
  bool showToastOnHost(const ToastRequest& request) override {
    shown.push_back(request);
    return true;
  }
  QStringList texts(ToastKind kind) const {
    QStringList out;
    for (const auto& r : shown)
      if (r.kind == kind) out << r.text;
    return out;
  }
  std::vector<ToastRequest> shown;
};

inline Group chainTestGroup(std::string name, std::vector<std::string> members) {
  Group g;
  g.name = std::move(name);
  g.type = GroupType::Selector;
  for (auto& m : members) g.all.push_back(Proxy{m, "Shadowsocks", std::nullopt});
  return g;
}

class ChainsFixture : public TempDirFixture {
 protected:
  std::filesystem::path file() const { return tempPath("proxy_chain.json"); }

  ProxyChainNotifier& make() {
    ProxyChainNotifier::Hooks h;
    h.rebuild = [this](bool) -> QCoro::Task<void> {
      ++rebuilds;
      // Held until the test lets it go (a rebuild that takes a while).
      if (holdRebuilds) co_await rebuildGate;
    };
    // Read on each call, so a test may change groups after make().
    h.groups = [this] { return groups; };
    h.allNodeNames = [this] {
      std::vector<std::string> names;
      for (const auto& g : groups)
        for (const auto& p : g.all) names.push_back(p.name);
      return names;
    };
    h.chainNodeNames = [this] { return chainProviderNodeNames(groups); };
    h.askText = [this](ChainInputRequest r) -> QCoro::Task<std::optional<QString>> {
      asked.push_back(r);
      co_return answer;
    };
    h.log = [this](const QString& line) { log << line; };
    notifier = std::make_unique<ProxyChainNotifier>(store, std::move(h));
    awaitTask(notifier->loadProxyChainForView());
    return *notifier;
  }
  // Call before make(), which loads the file. The load cannot decipher these bytes, and the
  // notifier then refuses to write.
  void lockStore() {
    std::ofstream(file(), std::ios::binary) << "VUSK\x02not-a-valid-blob-at-all-0123456789";
  }
  ProxyChainConfig stored() {
    ProxyChainStore reader(file(), [] { return key(); });
    return awaitTask(reader.loadProxyChainForBuild());
  }
  static QCoro::Task<std::string> key() { co_return std::string("0123456789abcdef"); }

  // Declared before notifier, which uses it and so must be destroyed first.
  ProxyChainStore store{file(), [] { return key(); }};
  std::unique_ptr<ProxyChainNotifier> notifier;
  std::vector<Group> groups;
  int rebuilds = 0;
  bool holdRebuilds = false;
  AsyncSlot<bool> rebuildGate;
  std::vector<ChainInputRequest> asked;
  std::optional<QString> answer;
  QStringList log;
  ToastRecorder toasts;
};

}  // namespace vusk::test
