#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/exit_handler.h"
#include "foundation/clock.h"
#include "helper_client/helper_http.h"
#include "helper_client/helper_names.h"
#include "helper_client/pipe_http_client.h"
#include "models/enums.h"

namespace vusk {

inline constexpr const char* kHelperAuthHeader = "x-vusk-helper";
inline constexpr const char* kHelperRejectHeader = "x-vusk-helper-reject";
inline constexpr const char* kHelperProtocolVersion = "14";

// WindowsHelperServiceStatus (none, presence, running) is the models' enumeration.

// The digest the helper answers on /ping: the build's SHA-256 of the shipped core (the
// helper's build reads the same setting).
QString expectedHelperDigest();

// A reply that cannot come from the helper: a "server" header, a non-200 reply with a body,
// or a 200 reply whose content type does not begin with "text/plain".
bool isForeignHelperReply(const HttpResponse& reply);
// The peer check's refusal word ("session0", "user_mismatch", ...) of a 403 reply, when it
// matches ^[a-z0-9_]{1,32}$.
std::optional<QString> helperRejectReason(const HttpResponse& reply);
// status=… server="…" via="…" content-type="…" content-length="…" body="…" (body folded to
// one line, cut to 120 characters followed by "…").
QString describeHelperResponse(const HttpResponse& reply);

// `sc query` output: STATE and WIN32_EXIT_CODE (0 when absent).
struct ScQueryInfo {
  int state = 0;
  int win32ExitCode = 0;
  bool operator==(const ScQueryInfo&) const = default;
};
ScQueryInfo parseScQueryOutput(const QString& output);
bool hasServiceStateLine(const QString& output);
// The /logs body: lines empty after trimming dropped, the last `keep` joined with "\n".
QString lastHelperLogLines(const QString& body, int keep = 30);

// What a console tool left behind.
struct CommandOutput {
  int exitCode = 0;
  QString standardOutput;
  QString standardError;
};

// The service manager queries the helper client makes; the local backend answers them from
// the platform's service manager emulation.
class ServiceQueries {
 public:
  virtual ~ServiceQueries() = default;
  // `sc query <name>`: its output and its real exit code.
  virtual QCoro::Task<CommandOutput> scQuery(const QString& serviceName) = 0;
};
std::unique_ptr<ServiceQueries> localServiceQueries();

// The client's side of the helper's protocol over its protected pipe. Every request carries
// the auth key (read anew each time); no request throws: failures become false, an empty
// text or a reason. Also the exit order's HelperCoreStopper.
class HelperClient : public HelperCoreStopper {
 public:
  HelperClient(HelperLocations locations, Clock& clock,
               QString expectedDigest = expectedHelperDigest(),
               std::shared_ptr<ServiceQueries> services = nullptr);

  const HelperLocations& locations() const { return locations_; }

  // While an install runs its new key is used, even when empty.
  void setPendingInstallKey(std::optional<QString> key) { pendingInstallKey_ = std::move(key); }
  const std::optional<QString>& pendingInstallKey() const { return pendingInstallKey_; }
  // The pending install key, else `.helper_auth` trimmed, else the empty text.
  QString readHelperAuthKey() const;

  // ping, auth, version; sets lastHandshakeReason (none after a pass).
  QCoro::Task<bool> probeHelper();
  const std::optional<QString>& lastHandshakeReason() const { return lastHandshakeReason_; }

  // POST /start {"path", "arg", "args", ["confine"]}; true only for 200 with an empty body.
  QCoro::Task<bool> requestHelperStart(const QStringList& coreArguments, bool confine);
  const QString& lastStartError() const { return lastStartError_; }

  // POST /stop.
  QCoro::Task<bool> stopHelperCore() override;
  QCoro::Task<QString> fetchHelperLogs();
  QCoro::Task<WindowsHelperServiceStatus> queryHelperPresence();
  QCoro::Task<bool> isHelperRunning();

  ServiceQueries& serviceQueries() { return *services_; }

  // Ends the helper requests still running: their callers resume with the failure here and
  // then; nothing more is sent. The owner calls it while the callers still stand (before it
  // takes down what awaits the helper); the destructor calls it for whatever is left.
  void endPending();
  ~HelperClient();

  // The path texts the helper gets (backslashes on Windows).
  static QString pathText(const std::filesystem::path& path);

 private:
  QCoro::Task<HttpResponse> send(QByteArray method, QByteArray route, QByteArray body, Millis limit,
                                 bool json = false);

  HelperLocations locations_;
  Clock* clock_;
  QString expectedDigest_;
  std::shared_ptr<ServiceQueries> services_;
  PipeHttpClient pipe_;
  std::optional<QString> pendingInstallKey_;
  std::optional<QString> lastHandshakeReason_;
  QString lastStartError_;
  bool closing_ = false;
};

}  // namespace vusk
