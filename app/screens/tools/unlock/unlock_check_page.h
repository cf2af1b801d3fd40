#pragma once

// The unlock check: a run starts every service's probe at once through the core's mixed port,
// each with a time limit and one retry for failures that may pass, and the page shows one row
// per service as the results come in. A newer run or leaving the page makes the results of an
// older run go unseen.

#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "screens/tools/unlock/unlock_probes.h"

namespace vusk::screens::tools {

inline constexpr Millis kUnlockAttemptLimit{10000};

using UnlockProbeTable = std::vector<std::pair<UnlockService, UnlockProbe>>;
using UnlockResultSink = std::function<void(const UnlockResult&)>;
using UnlockCancelled = std::function<bool()>;

// One service: an attempt within 10 s (timeout past it, network for anything escaping the
// probe), once more for network and timeout failures; reported and logged unless cancelled.
QCoro::Task<void> runOneUnlockProbe(UnlockService service, UnlockProbe probe, ProbeContext ctx,
                                    UnlockResultSink onResult, UnlockCancelled isCancelled);
// Every entry of the table at once; ends when the slowest has ended.
QCoro::Task<void> runAllUnlockProbes(UnlockProbeTable table, ProbeContext ctx,
                                     UnlockResultSink onResult, UnlockCancelled isCancelled);

// The row note under a service's title (empty: none).
QString unlockRowNote(const UnlockResult& result);
// The chip's text for a result, or "Not checked" without one.
QString unlockStatusText(const std::optional<UnlockResult>& result);

struct UnlockCheckSources {
  Clock* clock = nullptr;  // none: the system clock
  // The core's mixed port while connected.
  std::function<std::optional<int>()> mixedPort;
  UnlockServiceHosts hosts;
  // Replaces the system's trusted roots (tests); none keeps them.
  std::optional<QList<QSslCertificate>> trustedRoots;
  // None: the services' own probes.
  std::optional<UnlockProbeTable> probes;
};

// The run state shared with the run in flight (which may outlive the page object).
struct UnlockRunState {
  std::map<UnlockService, UnlockResult> results;
  std::shared_ptr<UnlockProbeClient> probeClient;
  int runCounter = 0;
  bool running = false;
  bool needConnect = false;
  bool disposed = false;
  std::function<void()> rebuild;
};

class UnlockCheckPage : public QObject {
  Q_OBJECT
  // Maps {"label", "note", "region", "status" ("available", "partial", "unavailable", "failed",
  // "idle", "checking"), "statusText"} in service order.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool needConnect READ needConnect NOTIFY changed)
  Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
  // title, needConnect, footer.
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  explicit UnlockCheckPage(UnlockCheckSources sources, QObject* parent = nullptr);
  ~UnlockCheckPage() override;

  QVariantList rows() const;
  bool running() const { return state_->running; }
  bool needConnect() const { return state_->needConnect; }
  QString buttonText() const;
  QVariantMap texts() const;
  const UnlockRunState& state() const { return *state_; }

  // The start button.
  Q_INVOKABLE void runUnlockChecks();
  // Leaving the page: later results are dropped and the run's requests end.
  Q_INVOKABLE void dispose();

  // The run itself (runUnlockChecks starts it).
  static QCoro::Task<void> run(std::shared_ptr<UnlockRunState> state, UnlockCheckSources sources);

 signals:
  void changed();

 private:
  UnlockCheckSources sources_;
  std::shared_ptr<UnlockRunState> state_ = std::make_shared<UnlockRunState>();
};

}  // namespace vusk::screens::tools
