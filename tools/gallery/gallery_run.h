#pragma once

// One gallery run: every selected page and state at every size, for each chosen skin, in one
// language and theme, drawn into a QQuickWindow and grabbed to PNG under
//   <out>/<lang>/<skin>-<theme>/<W>x<H>/<page>@<state>.png
// with <out>/index.json listing every shot and what went wrong with it.

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <vector>

#include "gallery_check.h"
#include "gallery_options.h"
#include "gallery_registry.h"

namespace vusk {
class Clock;
}

namespace vusk::gallery {

class GalleryFixture;

// The longest a state's preparation may take.
inline constexpr std::chrono::milliseconds kPreparationLimit{20000};
// How much animation time runs after the state is ready, in steps of kAnimationStep.
inline constexpr std::chrono::milliseconds kSettleTime{1000};
inline constexpr std::chrono::milliseconds kAnimationStep{10};

struct ShotResult {
  QString page;
  QString state;
  QString skin;
  QSize size;
  bool glass = false;    // the page draws glass (real only with --backend rhi)
  QString file;          // relative to the output folder; empty when nothing was written
  QStringList problems;  // empty: a good shot
  std::vector<Finding> findings;  // the layout check's, with --check
};

struct GalleryReport {
  std::vector<ShotResult> shots;
  // The check's findings that no allow-list names (findings.txt's lines), and the allow-lists'
  // own faults; either fails the run when --allow was given.
  QStringList newFindings;
  QStringList allowErrors;
  bool judged = false;  // --allow was given
  int failures() const;
  // 0 when every shot is good (and, judged, nothing new was found), else 1.
  int exitStatus() const {
    const bool clean = !judged || (newFindings.isEmpty() && allowErrors.isEmpty());
    return failures() == 0 && clean ? 0 : 1;
  }
};

// True when every pixel of the image has the same colour (or there is none).
bool isFlatImage(const QImage& image);

// What the selection names that is not there: a --page glob that matches no page, a --state
// glob that matches no state of the pages chosen, one line each (empty: every glob matches).
// A renamed page then stops the run instead of leaving it smaller without a word.
QStringList unmatchedSelection(const GalleryRegistry& registry, const GalleryOptions& options);

// The file a checked run with allow-lists writes beside findings.txt: "SOURCE:LINE" of each
// allow-list entry that named one of its findings.
inline constexpr const char* kAllowUsedFile = "allow-used.txt";

struct StaleLines {
  QStringList lines;   // "SOURCE:LINE: the line" of each entry no run used
  QStringList errors;  // a list that cannot be read, no run's record under the folder
  int runs = 0;        // the records read
};
// The allow-lists' entries that no checked run under `runs` (any folder below it holding a
// kAllowUsedFile) used; none without a run's record. Only the runs of a whole check together
// see every finding.
StaleLines staleAllowLines(const QStringList& allowFiles, const QString& runs);

// The lines of --list: "<page> [glass]" then "  @<state> (needs ...)" per state.
QStringList listPages(const GalleryRegistry& registry, const GalleryOptions& options);

// Chooses the scene-graph backend; only before the first window.
void chooseSceneBackend(bool rhi);

// Runs the selection. `wall` limits each preparation (kPreparationLimit); the view-models get
// a virtual clock of their own that moves with the animation steps.
GalleryReport runGallery(const GalleryRegistry& registry, const GalleryOptions& options,
                         GalleryFixture& fixture, Clock& wall);

}  // namespace vusk::gallery
