// What an article costs before it is shown: a 1 MB knowledge-base article (headings, lists,
// tables, code, links, raw HTML) through both converters, the sanitiser and the link hiding, and
// an article of 20,000 unclosed tags (costly for the parser, and for any pattern that looks for
// each tag's end from its start). Each against a floor measured in the same run: one pass that
// reads every character and writes it HTML-escaped, the least any of them can cost.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#include "panel_content/html_sanitizer.h"
#include "panel_content/markdown.h"
#include "panel_content/subscription_links.h"

#include "../bench_timing.h"

namespace {

using namespace vusk::content;
using vusk::bench::bestMillis;

// The same URL goes into each section of the article and into replaceSubscriptionLinks, so the
// hiding has links to find all through the text.
const QString kUrl =
    QStringLiteral("https://panel.example.com/api/v1/client/subscribe?token=9f8e7d6c5b4a3928");

QString article() {
  static const QString text = [] {
    // QString::arg replaces only a percent sign followed by a digit (or L and a digit), so the
    // percentages in the gradient stay as they are.
    const QString section = QStringLiteral(
        "## Setting up on Windows %1\n\n"
        "Download the client from the **official** page and run the *installer*. Use `Ctrl+V` "
        "to paste your link, or tap [Import](%2) once signed in.\n\n"
        ":::tip Good to know\nThe client keeps your nodes **up to date**.\n:::\n\n"
        "- Open the app\n- Sign in\n- Tap *Connect*\n\n"
        "1. First step\n2. Second step\n\n"
        "> Restart the app when the tray icon stays grey.\n> It helps.\n\n"
        "| Plan | Traffic | Devices |\n|---|:---:|---|\n| Basic | 100 GB | 3 |\n"
        "| Pro | 500 GB | 5 |\n\n"
        "```\nping example.com && curl -I https://example.com\n```\n\n"
        "<div class=\"note\" style=\"color:#333\"><b>Note</b> <a href=\"https://x.org/help\" "
        "style=\"background: linear-gradient(135deg, #667eea 0%, #764ba2 100%)\">Help</a></div>"
        "\n\n![screen](https://cdn.example.com/img/%1.png)\n\n---\n\n");
    QString out;
    // The order of the two calls matters, because arg fills the lowest marker left: the number
    // takes both %1 places, then the URL takes %2. Whole sections are added, so the text ends less
    // than one section past 1,048,576 characters.
    for (int i = 0; out.size() < 1024 * 1024; ++i) out += section.arg(i).arg(kUrl);
    return out;
  }();
  return text;
}

// Each line opens a div that is never closed, while its b element is closed, so 20,000 divs are
// still open at the end.
QString unclosedTags() {
  static const QString text = [] {
    QString out;
    for (int i = 0; i < 20000; ++i) out += QStringLiteral("<div>line %1 <b>x</b>\n").arg(i);
    return out;
  }();
  return text;
}

QString floorPass(const QString& text) {
  QString out;
  // An eighth more than the input is only a first guess. A line of unclosedTags such as number
  // 12345 grows from 25 to 43 characters, so the output may still reallocate for that text.
  out.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    if (c == u'&') {
      out += QStringLiteral("&amp;");
    } else if (c == u'<') {
      out += QStringLiteral("&lt;");
    } else if (c == u'>') {
      out += QStringLiteral("&gt;");
    } else {
      out += c;
    }
  }
  return out;
}

void BM_ArticleStyledFragment(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(markdownToStyledHtml(article()));
}
BENCHMARK(BM_ArticleStyledFragment)->Unit(benchmark::kMillisecond);

void BM_ArticlePage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(markdownToHtmlPage(article(), false));
}
BENCHMARK(BM_ArticlePage)->Unit(benchmark::kMillisecond);

void BM_ArticleHiding(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(
        replaceSubscriptionLinks(article(), QStringLiteral("(hidden)"), kUrl, std::nullopt));
}
BENCHMARK(BM_ArticleHiding)->Unit(benchmark::kMillisecond);

void BM_UnclosedTagsStyledFragment(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(markdownToStyledHtml(unclosedTags()));
}
BENCHMARK(BM_UnclosedTagsStyledFragment)->Unit(benchmark::kMillisecond);

void BM_UnclosedTagsSanitise(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(sanitizeHtml(unclosedTags()));
}
BENCHMARK(BM_UnclosedTagsSanitise)->Unit(benchmark::kMillisecond);

// Covers the article only; the floor for the unclosed tags is measured in main.
void BM_Floor(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(floorPass(article()));
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  vusk::bench::runRegisteredBenchmarks(argc, argv);

  // Both texts are fetched before any timing, so building them does not count in the figures
  // below.
  const QString a = article();
  const QString u = unclosedTags();
  // Each text needs a floor of its own because the lengths differ: the unclosed tags come to
  // 488,890 characters, less than half of the article.
  const double articleFloor = bestMillis(5, [&] { benchmark::DoNotOptimize(floorPass(a)); });
  const double tagsFloor = bestMillis(5, [&] { benchmark::DoNotOptimize(floorPass(u)); });
  // The ratio is the time over the floor passed in, so 120 ms against a floor of 4 ms prints 30.0.
  // The caller has to pass the floor of the same text.
  const auto line = [](const char* what, double ms, double floor) {
    std::printf("%-44s %9.1f ms  floor %6.2f ms  ratio %7.1f\n", what, ms, floor, ms / floor);
  };
  // The sizes are qsizetype, whose width depends on the platform, so they are cast to match %lld.
  std::printf("1 MB article (%lld characters), 20,000 unclosed tags (%lld characters):\n",
              static_cast<long long>(a.size()), static_cast<long long>(u.size()));
  // The measurement is an argument, so it finishes before the row is printed and the rows appear
  // one by one.
  line("article, styled fragment",
       bestMillis(3, [&] { benchmark::DoNotOptimize(markdownToStyledHtml(a)); }), articleFloor);
  // This passes true where BM_ArticlePage passes false, so the two figures are not for the same
  // call.
  line("article, page",
       bestMillis(3, [&] { benchmark::DoNotOptimize(markdownToHtmlPage(a, true)); }), articleFloor);
  line("article, sanitiser on its page body",
       bestMillis(3, [&] { benchmark::DoNotOptimize(sanitizeHtml(a)); }), articleFloor);
  line("article, subscription link hiding",
       bestMillis(3,
                  [&] {
                    benchmark::DoNotOptimize(replaceSubscriptionLinks(a, QStringLiteral("(hidden)"),
                                                                      kUrl, std::nullopt));
                  }),
       articleFloor);
  // From here on the rows use the unclosed tags and therefore tagsFloor; dividing by articleFloor
  // would make the ratios look smaller than they are.
  line("unclosed tags, styled fragment",
       bestMillis(3, [&] { benchmark::DoNotOptimize(markdownToStyledHtml(u)); }), tagsFloor);
  line("unclosed tags, page",
       bestMillis(3, [&] { benchmark::DoNotOptimize(markdownToHtmlPage(u, false)); }), tagsFloor);
  line("unclosed tags, sanitiser",
       bestMillis(3, [&] { benchmark::DoNotOptimize(sanitizeHtml(u)); }), tagsFloor);
  // The ratios are printed for reading and do not affect the exit code.
  return 0;
}
