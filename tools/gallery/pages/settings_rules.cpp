// The custom rules editor: the page over a profile with its own rules (two of them selected),
// and the rule dialog opened on an IP-CIDR rule with no-resolve, then confirmed with an empty
// Content.

#include <QUrl>
#include <chrono>

#include <qcoro/qcorotimer.h>

#include "foundation/started_task.h"
#include "gallery_registry.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "screens/settings/rules/override_rules_page.h"
#include "screens/settings/rules/rule_editor.h"
#include "screens/settings/settings_qml_types.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

namespace {

using namespace screens::settings;
using namespace std::chrono_literals;

// The profile's configuration as its file gives it.
Json galleryProfileConfig() {
  // The group and provider names have to match what galleryRules() refers to: r1 targets Proxy, r4
  // targets Streaming and r5 names the ads provider. Rename one here and the rules point at
  // something this configuration does not have.
  return Json::parse(R"({
    "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["DIRECT"]},
                     {"name": "Streaming", "type": "select", "proxies": ["Proxy"]}],
    "rule-providers": {"ads": {"type": "http", "behavior": "domain"}},
    "rules": ["DOMAIN-SUFFIX,example.com,Proxy", "MATCH,DIRECT"]})");
}

// Other code depends on both the ids and the order: the "two-selected" state picks r2 and r4 by
// id, while showDialog() takes index 1, which is r2, for its IP-CIDR rule with no-resolve.
std::vector<Rule> galleryRules() {
  return {Rule{"r1", "DOMAIN-SUFFIX,example.com,Proxy"},
          Rule{"r2", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
          Rule{"r3", "DOMAIN-KEYWORD,tracker,REJECT"},
          Rule{"r4", "AND,((DOMAIN-SUFFIX,video.example.net),(NETWORK,UDP)),Streaming"},
          Rule{"r5", "RULE-SET,ads,REJECT"},
          Rule{"r6", "PROCESS-NAME,example-app.exe,DIRECT"}};
}

// As a base of GalleryOverrideRules this is built before that class's members and destroyed after
// them, so the container and the caches outlive the page that refers to them.
struct RulesProfile : OwnContainer {
  RulesProfile() {
    Profile p;
    p.id = "gallery";
    p.overrideData.enable = true;
    p.overrideData.rule.addedRules = galleryRules();
    // The profile id "gallery" must equal the id page_ is constructed with below, since that is
    // how the page is told which profile's rules to show.
    setConfigField(ownContainer, &Config::profiles, std::vector<Profile>{p});
  }
  // The rule list's heights and scroll offset, the shot's own.
  GlobalAppState pageCaches;
};

class GalleryOverrideRules : public QObject, private RulesProfile {
  Q_OBJECT
  Q_PROPERTY(QObject* page READ page CONSTANT)
  Q_PROPERTY(QObject* navigator READ navigator CONSTANT)
 public:
  // The members are initialised in the order they are declared, not as listed here. The lambda
  // that builds the page's parts already reads clock_, so clock_ has to stay declared ahead of
  // page_.
  explicit GalleryOverrideRules(ShotContext& ctx)
      : clock_(ctx.clock),
        page_(
            [this] {
              OverrideRulesPageParts parts{ownContainer, clock_};
              parts.global = &pageCaches;
              // The argument is ignored, so whichever id is asked for gets the same fixed
              // configuration and no profile file is needed.
              parts.readConfig = [](std::string) -> QCoro::Task<Json> {
                co_return galleryProfileConfig();
              };
              return parts;
            }(),
            "gallery") {
    // Has to be done before a state's prepare step pushes a dialog of kind kRuleEditorDialogKind
    // on this navigator.
    installRuleEditorDialog(navigator_);
  }
  QObject* page() { return &page_; }
  QObject* navigator() { return &navigator_; }
  OverrideRulesPageModel& rulesPage() { return page_; }
  ui::RootNavigatorState& rootNavigator() { return navigator_; }

 private:
  Clock& clock_;
  OverrideRulesPageModel page_;
  // Declared last and so destroyed first: the page is still alive while the navigator, and the
  // rule editor models parented to it, go away.
  ui::RootNavigatorState navigator_;
};

// Runs the page's load (what its 300 ms timer does) and selects the given rules.
QCoro::Task<void> loadAndSelect(ShotContext& c, QStringList ids) {
  auto* scene = static_cast<GalleryOverrideRules*>(c.model);
  QCoro::Task<void> loading = scene->rulesPage().loadNow();
  co_await std::move(loading);
  // Polls for at most 50 × 10 ms, about half a second, then goes on even if the page has not
  // reported itself loaded.
  for (int i = 0; i < 50 && !scene->rulesPage().loaded(); ++i) co_await QCoro::sleepFor(10ms);
  // An empty list leaves the selection untouched, which is how showDialog() uses this function for
  // its load alone.
  for (const QString& id : ids) scene->rulesPage().toggleRule(id);
}

// Does not finish until the pushed dialog ends, so callers start it detached.
QCoro::Task<void> openDialog(ui::RootNavigatorState* navigator, RuleEditorModel* model) {
  DialogContent content{QString::fromLatin1(kRuleEditorDialogKind),
                        {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)}}};
  // Ends with none when the navigator goes with the shot.
  QCoro::Task<std::optional<QVariant>> pushing = navigator->pushDialog(std::move(content), true);
  (void)co_await std::move(pushing);
}

QCoro::Task<void> showDialog(ShotContext& c, bool emptyContent) {
  QCoro::Task<void> loading = loadAndSelect(c, QStringList());
  co_await std::move(loading);
  auto* scene = static_cast<GalleryOverrideRules*>(c.model);
  const auto& state = scene->rulesPage().editorState();
  // The navigator is the model's parent and frees it, so nothing here deletes it.
  auto* model = new RuleEditorModel(state.snippet, galleryRules()[1], &scene->rootNavigator());
  ui::RootNavigatorState* navigator = &scene->rootNavigator();
  // With the navigator as context object, the connection disappears when either side is destroyed,
  // and the captured pointer cannot be used after that.
  QObject::connect(model, &RuleEditorModel::finished, navigator,
                   [navigator](const QVariant& v) { navigator->finish(v); });
  // Awaiting this instead would keep the prepare step from returning while the dialog is open.
  startDetached(openDialog(&scene->rootNavigator(), model));
  if (emptyContent) {
    // The text is cleared before confirm(), so that confirm() meets the empty Content; r2's own
    // content would otherwise be confirmed.
    model->setContentText(QString());
    model->confirm();
  }
}

}  // namespace

void registerSettingsRulesPages(GalleryRegistry& registry) {
  useSettingsQmlTypes();
  registry.add({
      .id = QStringLiteral("override-rules"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/OverrideRulesScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryOverrideRules>(ctx);
      },
      .states =
          {GalleryState{.name = QStringLiteral("two-selected"),
                        .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                          const QStringList two{QStringLiteral("r2"), QStringLiteral("r4")};
                          QCoro::Task<void> loading = loadAndSelect(c, two);
                          co_await std::move(loading);
                        }},
           GalleryState{.name = QStringLiteral("dialog-ip-cidr"),
                        .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                          QCoro::Task<void> showing = showDialog(c, false);
                          co_await std::move(showing);
                        }},
           GalleryState{.name = QStringLiteral("dialog-empty-content"),
                        .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                          QCoro::Task<void> showing = showDialog(c, true);
                          co_await std::move(showing);
                        }}},
  });
}

}  // namespace vusk::gallery

#include "settings_rules.moc"
