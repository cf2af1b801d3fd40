/*
 * Chooses the reason a failed load shows, and runs the retry and the network probe as coroutines.
 * The probe can leave a hint, which then takes the place of the error text; the retry holds a busy
 * mark while it runs. Both can outlast the model, so each keeps a share of the alive flag, which
 * the destructor clears, and tests it after its await before touching a member.
 */
#include "ui_kit/views/load_failed_view.h"

#include "foundation/error_text.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/client/reachability.h"

namespace vusk::ui {

QString loadFailedReason(const QString& errorText, const std::optional<QString>& hint) {
  // An empty hint counts as none, so it cannot blank out the error text.
  if (hint && !hint->isEmpty()) return *hint;
  return looksTechnical(errorText) ? friendlyErrorText(errorText) : errorText;
}

namespace {
SupportChat*& supportSlot() {
  static SupportChat* support = nullptr;
  return support;
}
}  // namespace

void setSupportChat(SupportChat* support) { supportSlot() = support; }
SupportChat* supportChat() { return supportSlot(); }

LoadFailedViewModel::LoadFailedViewModel(QString title, QString errorText, RetryCallback retry,
                                         LoadFailedProbe* probe, SupportChat* support,
                                         QObject* parent)
    : QObject(parent),
      title_(std::move(title)),
      errorText_(std::move(errorText)),
      retry_(std::move(retry)),
      support_(support) {
  // This stays in the constructor body: runProbe reads errorText_ and alive_, which are
  // initialized by then.
  if (probe)
    startDetached(runProbe(probe, alive_));
  else
    probeDone_ = true;
}

LoadFailedViewModel::~LoadFailedViewModel() { *alive_ = false; }

QCoro::Task<void> LoadFailedViewModel::runProbe(LoadFailedProbe* probe,
                                                std::shared_ptr<bool> alive) {
  // A failed probe, or none run, leaves the error's own reason.
  panel_api::VerdictView view;
  view.mounted = this;
  // Only stores the hint; views learn of it from the changed signal sent once the probe has ended.
  view.showVerdict = [this, probe](NetVerdict verdict) { hint_ = probe->hintFor(verdict); };
  QCoro::Task<void> probing = panel_api::startLoadFailedProbe(errorText_, *probe, std::move(view));
  co_await std::move(probing);
  if (!*alive) co_return;
  probeDone_ = true;
  emit changed();
}

bool LoadFailedViewModel::supportAvailable() const {
  return support_ && support_->isCustomerServiceAvailable();
}

QString LoadFailedViewModel::retryLabel() const { return userMessage("xboardRetry", "Retry"); }

QString LoadFailedViewModel::supportLabel() const {
  return userMessage("onlineSupport", "Support");
}

void LoadFailedViewModel::retry() { startDetached(retryLoad()); }

void LoadFailedViewModel::openSupport() {
  if (supportAvailable()) support_->openSupportChat();
}

QCoro::Task<void> LoadFailedViewModel::retryLoad() {
  // A second call during a run ends here, so the callback never overlaps itself through this
  // model.
  if (busy_ || !retry_) co_return;
  busy_ = true;
  emit changed();
  std::shared_ptr<bool> alive = alive_;
  std::exception_ptr failure;
  try {
    QCoro::Task<void> run = retry_();
    co_await std::move(run);
  } catch (...) {
    // Kept for later, so the busy mark is cleared on failure as well before the exception goes on
    // to the awaiting caller.
    failure = std::current_exception();
  }
  if (*alive) {
    busy_ = false;
    emit changed();
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace vusk::ui
