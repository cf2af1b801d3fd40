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

Journey glassBarHidesThePage() {
  Journey j;
  j.id = "glass-bar-hides-the-page";
  j.story =
      "in the smallest window, the plan card under the glass bar does not read through it "
      "beside the bar's labels, the selected one's under the selection pill among them";
  j.languages = {QStringLiteral("zh_CN"), QStringLiteral("en")};
  // Drawn as Vusk draws on a desktop: the glass (and the selection pill's lens) needs shaders.
  j.renderer = "opengl";
  j.steps = signedIn() + std::vector<Step>{
                             resizeWindow("smallest-window", 380, 400),
                             click("plans", t("plans")),
                             see("plan-card", literal(QStringLiteral("Standard"))).within(20s),
                             barHidesThePage("bar-hides-the-card"),
                         };
  return j;
}

}  // namespace vusk::journeys
