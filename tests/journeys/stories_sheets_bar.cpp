// The journeys of what lies over a page: a sheet closes by Escape, by its close button and by a
// tap beside it; the glass bar takes no click meant for the row beside its round ends, and the
// page scrolled under it does not read through it.

#include "journey.h"
#include "story_steps.h"

namespace vusk::journeys {

Journey chainSheetCloses() {
  Journey j;
  j.id = "chain-sheet-closes";
  j.story =
      "the proxy chain's entry-node sheet closes by Escape, by its close button and by a tap "
      "above it, and the chain page stays";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  const Text entrySlot = tOf("tapToSelectSlotNode", {QStringLiteral("entry")});
  j.steps = signedIn() + std::vector<Step>{
                             click("proxy-chain", t("proxyChain")),
                             click("entry-slot", entrySlot),
                             see("entry-sheet", t("selectEntryNode")),
                             press("escape", Qt::Key_Escape),
                             gone("closed-by-escape", t("selectEntryNode")),
                             see("chain-page-stays", entrySlot),
                             click("entry-slot-again", entrySlot),
                             see("entry-sheet-again", t("selectEntryNode")),
                             click("close-control", t("close")),
                             gone("closed-by-button", t("selectEntryNode")),
                             see("chain-page-stays-again", entrySlot),
                             click("entry-slot-third", entrySlot),
                             see("entry-sheet-third", t("selectEntryNode")),
                             clickAt("tap-above", 0.5, 0.12),
                             gone("closed-by-tap", t("selectEntryNode")),
                             see("chain-page-still", entrySlot),
                         };
  return j;
}

Journey glassBarEdgeClick() {
  Journey j;
  j.id = "glass-bar-edge-click";
  j.story =
      "in the user centre, a click on the documentation row where it shows beside the glass "
      "bar's round end opens the documentation, not a tab of the bar";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  j.steps =
      signedIn() + std::vector<Step>{
                       click("user-centre", t("userCenter")),
                       see("documents-row", t("mineDocsCenter")),
                       clickUnderBarEdge("row-under-bar-edge", t("mineDocsCenter")),
                       see("documents-open", literal(QStringLiteral("How to connect"))).within(20s),
                       gone("not-home", t("uiConnect")),
                   };
  return j;
}

// The glass bar over the plan card in the smallest window, in the build's own skin (both
// languages) and in every other skin (Chinese, whose labels are the shortest).
std::vector<Journey> glassBarHidesThePage() {
  std::vector<Journey> all;
  for (const char* skin : {"", "aurora", "brand", "classic", "ios", "orb", "plain"}) {
    Journey j;
    j.id = std::string("glass-bar-hides-the-page") + (*skin ? std::string("-") + skin : "");
    j.story =
        "in the smallest window, the plan card under the glass bar does not read through it "
        "beside the bar's labels, the selected one's under the selection pill among them";
    j.languages = {QStringLiteral("zh_CN")};
    if (!*skin) j.languages << QStringLiteral("en");
    j.skin = skin;
    // Drawn as Vusk draws on a desktop: the glass (and the selection pill's lens) needs shaders.
    j.renderer = "opengl";
    // Each skin's home has a look of its own; the bar's Plans tab is in every one.
    std::vector<Step> home = signedIn();
    home.back() = see("home", t("plans")).within(30s);
    j.steps = home + std::vector<Step>{
                         resizeWindow("smallest-window", 380, 400),
                         click("plans", t("plans")),
                         see("plan-card", literal(QStringLiteral("Standard"))).within(20s),
                         barHidesThePage("bar-hides-the-card"),
                     };
    all.push_back(std::move(j));
  }
  return all;
}

}  // namespace vusk::journeys
