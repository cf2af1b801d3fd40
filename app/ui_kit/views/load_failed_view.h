#pragma once

// The view shown in place of content whose loading failed: the reason, a Retry that runs its
// callback once at a time, and a support entry when a support chat is configured. When it
// appears it asks the connectivity probe whether the network itself is the cause, unless its
// error already names the cause (an error-code note, "Please log in first").

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "models/enums.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::ui {

// The connectivity probe of a failure view, and the hint text its verdict gives: only when the
// network itself is the cause (offline or hijacked), none otherwise.
class LoadFailedProbe : public panel_api::ConnectivityProbe {
 public:
  virtual std::optional<QString> hintFor(NetVerdict verdict) const = 0;
};

// The support chat as the failure view offers it.
class SupportChat {
 public:
  virtual ~SupportChat() = default;
  virtual bool isCustomerServiceAvailable() const = 0;
  virtual void openSupportChat() = 0;
};

// The app's support chat for failure views built without one of their own; null: none.
void setSupportChat(SupportChat* support);
SupportChat* supportChat();

// The reason line: the hint when there is one; else the friendly text of a technical error
// text; else the error text as it is.
QString loadFailedReason(const QString& errorText, const std::optional<QString>& hint);

class LoadFailedViewModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString reason READ reason NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool supportAvailable READ supportAvailable CONSTANT)
  Q_PROPERTY(QString retryLabel READ retryLabel CONSTANT)
  Q_PROPERTY(QString supportLabel READ supportLabel CONSTANT)

 public:
  using RetryCallback = std::function<QCoro::Task<void>()>;

  // Starts the probe at once when there is one and the error text asks for it (the failure
  // views' probe rule); `support` may be null (no support entry).
  LoadFailedViewModel(QString title, QString errorText, RetryCallback retry,
                      LoadFailedProbe* probe = nullptr, SupportChat* support = nullptr,
                      QObject* parent = nullptr);
  ~LoadFailedViewModel() override;

  QString title() const { return title_; }
  QString reason() const { return loadFailedReason(errorText_, hint_); }
  bool busy() const { return busy_; }
  bool supportAvailable() const;
  QString retryLabel() const;
  QString supportLabel() const;
  bool probeDone() const { return probeDone_; }

  // The Retry button: retryLoad started on its own.
  Q_INVOKABLE void retry();
  Q_INVOKABLE void openSupport();
  // When no retry runs: marks busy, awaits the callback, clears the mark (also when the
  // callback fails; its failure is passed on). While one runs: nothing.
  QCoro::Task<void> retryLoad();

 signals:
  void changed();

 private:
  QCoro::Task<void> runProbe(LoadFailedProbe* probe, std::shared_ptr<bool> alive);

  QString title_;
  QString errorText_;
  RetryCallback retry_;
  SupportChat* support_;
  std::optional<QString> hint_;
  bool busy_ = false;
  bool probeDone_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::ui
