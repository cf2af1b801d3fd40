#pragma once

#include <QObject>
#include <QString>
#include <map>

#include "foundation/clock.h"

namespace vusk {

// Named pauses of the crash self-heal (set around sleep and wake). Active while any pause
// runs; `ended` fires when the last one ends, by its timer or by endPause.
class SelfHealPause : public QObject {
  Q_OBJECT
 public:
  explicit SelfHealPause(Clock& clock, QObject* parent = nullptr)
      : QObject(parent), clock_(clock) {}
  ~SelfHealPause() override;

  // Starts or re-arms the pause `key` for `duration`.
  void pause(const QString& key, Millis duration);
  void endPause(const QString& key);
  bool isActive() const { return !pauses_.empty(); }

 signals:
  void ended();

 private:
  Clock& clock_;
  std::map<QString, Clock::TimerId> pauses_;
};

// The process-wide pause on the system clock, made on first use.
SelfHealPause& processSelfHealPause();

}  // namespace vusk
