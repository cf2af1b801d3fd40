#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/enums.h"

namespace vusk {

// What a core instance asks of the thing that runs the core process (as the user here; through
// the helper service in another launcher).
class CoreLauncher : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~CoreLauncher() override = default;

  // True once the core's controller answers.
  virtual QCoro::Task<bool> start(QString configPath) = 0;
  virtual QCoro::Task<void> stop() = 0;
  virtual MihomoState state() const = 0;
  virtual std::optional<QString> failureReason() const = 0;
  // "core_exit_code", "core_last_probe_error", ...; empty when there is nothing to tell.
  virtual QMap<QString, QString> exitInformation() const = 0;
  // A stable name of the launcher kind, for failure texts.
  virtual QString kind() const = 0;
  // A failed start left a core running that this launcher started too late to stop (only the
  // helper's launcher can end up there); no other launcher may then start one beside it.
  virtual bool lateCoreLeftRunning() const { return false; }

 signals:
  void stateChanged(vusk::MihomoState state);
};

}  // namespace vusk
