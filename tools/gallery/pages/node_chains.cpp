// The own-node sheet and the proxy-chain page over a chain store of their own, with the
// subscription nodes of the stand-in core's groups (the client connected): the sheet's two tabs
// and its field errors (as the toasts the form shows), the chain page with a chain whose exit
// vanished (the inactive banner), with a store that could not be read (the locked card), and
// with a full diagram over several chains.

#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "core/proxy_chain_notifier.h"
#include "foundation/clock.h"
#include "gallery_client.h"
#include "gallery_fixture.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "screens/nodes/chains/chain_views.h"
#include "screens/nodes/chains/custom_node_form.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "shell/composition/node_chains_binding.h"
#include "state/app_holders.h"
#include "ui_kit/controls/toast_host.h"

namespace vusk::gallery {

namespace {

using screens::nodes::CustomNodeFormModel;
using screens::nodes::ProxyChainPageModel;

// A chain store in a folder of its own and its notifier, whose subscription nodes are those of
// the connected client's groups.
struct DemoChains {
  explicit DemoChains(GalleryFixture& fixture)
      : store(std::filesystem::path(folder.path().toStdString()) / "proxy_chain.json",
              []() -> QCoro::Task<std::string> { co_return std::string("0123456789abcdef"); }) {
    GalleryFixture* f = &fixture;
    auto groups = [f] {
      CompositionClient* client = f->ownClient();
      return client ? client->container().read(holders::groupsProvider) : std::vector<Group>{};
    };
    ProxyChainNotifier::Hooks h;
    h.rebuild = [](bool) -> QCoro::Task<void> { co_return; };
    h.groups = groups;
    h.allNodeNames = [groups] {
      std::vector<std::string> names;
      for (const Group& g : groups())
        for (const Proxy& p : g.all) names.push_back(p.name);
      return names;
    };
    h.chainNodeNames = [groups] { return chainProviderNodeNames(groups()); };
    notifier = std::make_unique<ProxyChainNotifier>(store, std::move(h));
  }
  std::vector<std::string> providerNames() const { return notifier->providerNodeNames(); }

  QTemporaryDir folder;
  ProxyChainStore store;
  std::unique_ptr<ProxyChainNotifier> notifier;
};

ConfigValue ownNode(const char* name, const char* type, const char* server, int port) {
  return ConfigValue{{"name", name}, {"type", type},       {"server", server},
                     {"port", port}, {"password", "demo"}, {"udp", true}};
}

// The page's model over its own chains.
class DemoChainPage final : private DemoChains, public ProxyChainPageModel {
 public:
  explicit DemoChainPage(GalleryFixture& f) : DemoChains(f), ProxyChainPageModel(*notifier) {}

  // "banner": a complete chain whose exit is gone; "locked": an unreadable store; "full": three
  // chains, the second current and complete over an own node.
  QCoro::Task<void> seed(QString kind) {
    const std::vector<std::string> names = providerNames();
    const std::string first = names.empty() ? "HK 01" : names.front();
    const std::string second = names.size() > 1 ? names[1] : "JP 01";
    if (kind == u"locked") {
      std::ofstream(store.file(), std::ios::binary) << "VUSK\x02unreadable-old-store-0123456789";
    } else {
      ProxyChainConfigArgs a;
      a.nodes.push_back(ownNode("Home server", "trojan", "203.0.113.7", 443));
      a.nodes.push_back(ownNode("Office exit", "ss", "198.51.100.20", 8388));
      a.nodes.back()["cipher"] = "aes-128-gcm";
      if (kind == u"banner") {
        a.chains = std::vector<ProxyChainSpec>{{first, "Vanished node", std::nullopt, 1}};
      } else {
        a.chains = std::vector<ProxyChainSpec>{{first, second, std::nullopt, 1},
                                               {second, "Home server", "Home via Tokyo", 2},
                                               {std::nullopt, std::nullopt, std::nullopt, 3}};
        a.current = 1;
      }
      QCoro::Task<void> saving = store.save(makeProxyChainConfig(std::move(a)));
      co_await std::move(saving);
    }
    QCoro::Task<void> loading = notifier->loadProxyChainForView();
    co_await std::move(loading);
    notifier->recheckProxyChain();
  }
};

// The sheet's model with the toast host its errors show on.
class DemoCustomNode final : public QObject, private DemoChains {
  Q_OBJECT
  Q_PROPERTY(QObject* form READ form CONSTANT)
  Q_PROPERTY(QObject* toasts READ toasts CONSTANT)
 public:
  DemoCustomNode(GalleryFixture& f, Clock& clock)
      : DemoChains(f), form_(*notifier), toasts_(clock) {
    toasts_.mount();
  }
  ~DemoCustomNode() override { toasts_.unmount(); }
  QObject* form() { return &form_; }
  QObject* toasts() { return &toasts_; }
  CustomNodeFormModel& model() { return form_; }

 private:
  CustomNodeFormModel form_;
  ui::ToastHostState toasts_;
};

QUrl scene(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/%1.qml").arg(QLatin1String(file)));
}

GalleryState chainState(const char* name) {
  GalleryState s{.name = QString::fromLatin1(name), .needs = Needs::connected};
  s.prepare = [kind = QString::fromLatin1(name)](ShotContext& c) -> QCoro::Task<void> {
    auto* page = dynamic_cast<DemoChainPage*>(c.model);
    if (!page) co_return;
    QCoro::Task<void> seeding = page->seed(kind);
    co_await std::move(seeding);
  };
  return s;
}

// The full page with the exit slot's picker open over it.
GalleryState pickerState() {
  GalleryState s{.name = QStringLiteral("exit-picker"), .needs = Needs::connected};
  s.prepare = [](ShotContext& c) -> QCoro::Task<void> {
    auto* page = dynamic_cast<DemoChainPage*>(c.model);
    if (!page) co_return;
    QCoro::Task<void> seeding = page->seed(QStringLiteral("full"));
    co_await std::move(seeding);
    if (QQuickItem* card = findPageItem(c.root, QStringLiteral("chainDiagramCard")))
      QMetaObject::invokeMethod(card, "openPicker", Q_ARG(bool, false));
    co_await systemClock().sleep(Millis(300));  // past the sheet's entrance
  };
  return s;
}

GalleryState formState(const char* name, std::function<void(CustomNodeFormModel&)> fill) {
  GalleryState s{.name = QString::fromLatin1(name)};
  s.prepare = [fill = std::move(fill)](ShotContext& c) -> QCoro::Task<void> {
    auto* demo = qobject_cast<DemoCustomNode*>(c.model);
    if (!demo) co_return;
    fill(demo->model());
    co_return;
  };
  return s;
}

}  // namespace

void registerNodeChainPages(GalleryRegistry& registry) {
  screens::nodes::useNodesQmlTypes();
  // The chain names in the shot's language, with or without a client of the gallery's own.
  shell::installNodeChainTexts();
  registry.add({
      .id = QStringLiteral("custom-node"),
      .url = scene("CustomNodeScene"),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<DemoCustomNode>(c.fixture, c.clock);
      },
      .states = {formState("paste-link",
                           [](CustomNodeFormModel& m) {
                             m.setPasteName(QStringLiteral("Tokyo"));
                             m.setPasteText(QStringLiteral(
                                 "trojan://secret@203.0.113.7:443?sni=example.com#Tokyo\n"
                                 "ss://YWVzLTEyOC1nY206ZGVtbw@198.51.100.20:8388#Office"));
                           }),
                 formState("manual-entry",
                           [](CustomNodeFormModel& m) {
                             // The texts first: the protocol change then shows them.
                             m.setFieldText(QStringLiteral("password"),
                                            QStringLiteral("hidden-pass"));
                             m.setFieldText(QStringLiteral("sni"), QStringLiteral("example.com"));
                             m.setTab(1);
                             m.setProtocol(QStringLiteral("hysteria2"));
                             m.setName(QStringLiteral("My US node"));
                             m.setServer(QStringLiteral("203.0.113.9"));
                             m.setPort(QStringLiteral("443"));
                           }),
                 formState("port-error",
                           [](CustomNodeFormModel& m) {
                             m.setTab(1);
                             m.setName(QStringLiteral("Home"));
                             m.setServer(QStringLiteral("192.0.2.1"));
                             m.setPort(QStringLiteral("65536"));
                             m.saveNode();
                           }),
                 formState("wireguard-missing-fields",
                           [](CustomNodeFormModel& m) {
                             m.setTab(1);
                             m.setProtocol(QStringLiteral("wireguard"));
                             m.setName(QStringLiteral("WG"));
                             m.setServer(QStringLiteral("192.0.2.1"));
                             m.setPort(QStringLiteral("51820"));
                             m.saveNode();
                           })},
  });
  registry.add({
      .id = QStringLiteral("proxy-chain"),
      .url = scene("ProxyChainScene"),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<DemoChainPage>(c.fixture);
      },
      .states = {chainState("banner"), chainState("locked"), chainState("full"), pickerState()},
  });
}

}  // namespace vusk::gallery

#include "node_chains.moc"
