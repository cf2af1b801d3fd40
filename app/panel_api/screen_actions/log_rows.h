#pragma once

// The logs page's background work: the export of the diagnostic bundle under the page's busy
// indicator, and the warm-up that measures the log rows into the shared row-height cache a few
// at a time, so that the list scrolls without measuring and the UI never stalls on a long log.

#include <QObject>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/owned_waits.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "state/global_app_state.h"

namespace vusk::panel_api {

// --- export ---

// The app controller's export of the diagnostic bundle (the log lines, redacted, in a ZIP
// saved where the user picks): true when it was saved.
class DiagnosticExporter {
 public:
  virtual ~DiagnosticExporter() = default;
  virtual QCoro::Task<bool> exportDiagnosticBundle() = 0;
};

// The enclosing page scaffold's busy indicator.
class PageScaffold {
 public:
  virtual ~PageScaffold() = default;
  virtual void setBusy(bool busy) = 0;
};

// The export control: without a scaffold nothing happens. The export runs under the busy
// indicator (a failure shows the error dialog titled "Export logs"); a saved bundle is
// confirmed in a dialog.
QCoro::Task<void> exportLogsAction(PageScaffold* scaffold, DiagnosticExporter& exporter);

// --- row-height warm-up ---

inline constexpr std::size_t kWarmupChunk = 10;
inline constexpr Millis kMobileWarmupDelay{300};

// The key a log row's height is cached under.
std::string logRowKey(const Log& entry);

// Lays out one log row at the page's width and gives its height.
class LogRowMeasurer {
 public:
  virtual ~LogRowMeasurer() = default;
  virtual double measureRow(const Log& entry) = 0;
};

// Told at each turn of the warm-up (the benchmark and the tests watch the turns).
class WarmupTurnObserver {
 public:
  virtual ~WarmupTurnObserver() = default;
  virtual void turnBegan() = 0;
  virtual void turnEnded(std::size_t measured) = 0;
};

// The logs page's view state as far as the warm-up touches it.
class LogRowWarmup : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool measuring READ measuring NOTIFY changed)
  Q_PROPERTY(bool mounted READ mounted WRITE setMounted NOTIFY changed)
 public:
  // Every part outlives the warm-up; `container` gives the mobile-view flag.
  LogRowWarmup(Clock& clock, state::Container& container, GlobalAppState& global,
               LogRowMeasurer& measurer, QObject* parent = nullptr);
  ~LogRowWarmup() override;

  bool measuring() const { return measuring_; }
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted);
  void setTurnObserver(WarmupTurnObserver* observer) { observer_ = observer; }

  // Once per page: after the next frame the entries are measured, ten per turn of the event
  // loop. Later calls do nothing.
  void scheduleWarmUp(std::vector<Log> entries);
  // The warm-up itself, for callers that wait for its end.
  QCoro::Task<void> warmUp(std::vector<Log> entries);

 signals:
  void changed();

 private:
  Clock& clock_;
  state::Container& container_;
  GlobalAppState& global_;
  LogRowMeasurer& measurer_;
  WarmupTurnObserver* observer_ = nullptr;
  bool scheduled_ = false;
  bool measuring_ = true;
  bool mounted_ = true;
  std::vector<StartedPtr<bool>> pending_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  OwnedWaits waits_;  // the warm-up's turns, ended with the page
};

}  // namespace vusk::panel_api
