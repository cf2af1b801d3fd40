// Journeys of how the client's pages read as a user meets them: an article of the documentation
// opened in the client's dark look.

#include <QImage>

#include <nlohmann/json.hpp>

#include "journey.h"

namespace vusk::journeys {

// The demo article "How to connect" (its body opens with its title again) opened from the user
// centre in the dark look the client starts in: its body lies on a dark sheet, sampled in the
// body's margin below the header.
Journey docsArticleReadsDark() {
  Journey j;
  j.id = "docs-article-reads-dark";
  j.story = "an article of the documentation opened in the dark client reads on a dark sheet";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  j.steps = signedInSteps();
  j.steps.insert(
      j.steps.end(),
      {
          click("user-centre", t("userCenter")),
          click("documents", t("mineDocsCenter")),
          click("article", literal(QStringLiteral("How to connect"))),
          see("body", partOf(literal(QStringLiteral("Pick a node")))),
          placeOf("category", literal(QStringLiteral("Getting started")), "category"),
          expect("dark-sheet", "the article's body lies on a dark sheet",
                 [](World& w) -> std::string {
                   const QImage picture = w.picture();
                   if (picture.isNull()) return "no picture of the window";
                   const nlohmann::json r = nlohmann::json::parse(w.notes["place:category"]);
                   // Below the header's divider, inside the body's margin: the sheet's own colour,
                   // beside the text whichever form (the web view's page or the styled body) draws
                   // it.
                   const QPoint p(int(double(r.at(0))) + 10,
                                  int(double(r.at(1)) + double(r.at(3))) + 12 + 1 + 24);
                   if (!picture.rect().contains(p)) return "the body lies off the picture";
                   const QColor sheet = picture.pixelColor(p);
                   return sheet.lightnessF() < 0.3 ? std::string()
                                                   : "the sheet beside the body is " +
                                                         sheet.name().toStdString() + ", not dark";
                 }),
      });
  return j;
}

}  // namespace vusk::journeys
