/*
 * Connects the sign-in view to the account layer's actions, the startup facts and the host that
 * opens other pages. Changes in the sources or the account state, and the end of a connectivity
 * probe, all lead to rebuild(), which reads the facts again, updates the probe and emits
 * changed(). When startup has failed, the probe's verdict and the startup error are combined into
 * one text for the failure card. Button presses pass through the actions or the host, mostly as
 * detached tasks.
 */
#include "screens/account/sign_in/sign_in_page.h"

#include <stdexcept>
#include <string>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/user_centre/page_texts.h"
#include "screens/tools/diagnostics/connectivity_probe.h"

namespace vusk::screens::account {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("login_page"));
  return l;
}

const Msg kWelcomeBack{"welcomeBack", "Welcome back"};
const Msg kLoginToContinue{"loginToContinueAccount", "Log in to your {1} account to continue"};
const Msg kRemember{"xboardRememberPassword", "Remember Password"};
const Msg kMailLogin{"mailLoginEntry", "Email login"};
const Msg kForgot{"xboardForgotPassword", "Forgot Password"};
const Msg kLoadingConfig{"xboardLoadingConfig", "Loading configuration..."};
const Msg kLogin{"xboardLogin", "Login"};
const Msg kNoAccount{"noAccountYet", "No account yet? "};
const Msg kRegister{"xboardRegister", "Register"};
const Msg kSupport{"onlineSupport", "Support"};
const Msg kUnreadable{"ossConfigUnreadable",
                      "Could not read app configuration. Please update the app or contact support"};
const Msg kRetry{"xboardRetry", "Retry"};
const Msg kConnFailed{"errConnFailed",
                      "Can't reach the server, please check your network and retry"};
const Msg kCheckNetwork{"checkNetwork", "Please check network and retry"};
const Msg kChecking{"netDiagChecking", "Checking network…"};

// isTlsError() takes an exception pointer, so the text is wrapped in one; nothing is thrown here.
bool readsAsTls(const QString& text) {
  return panel_api::isTlsError(std::make_exception_ptr(std::runtime_error(text.toStdString())));
}

}  // namespace

// ---- the failure card's text ----

QString startupFailureText(const std::optional<QString>& startupError, bool probePending,
                           std::optional<NetVerdict> verdict) {
  // An empty error string is treated like no error at all.
  const bool hasError = startupError && !startupError->isEmpty();
  QString text;
  if (!verdict) {
    // Without a verdict the card says it is checking while the probe runs. If the probe ended
    // without one, it falls back to the startup error, or to the general network hint.
    text = probePending ? kChecking.text() : (hasError ? *startupError : kCheckNetwork.text());
  } else if (*verdict == NetVerdict::offline || *verdict == NetVerdict::hijacked) {
    // These two verdicts override the startup error, whatever it says.
    text = tools::connectivityHintText(*verdict);
  } else if (*verdict == NetVerdict::serverReachable) {
    // The panel answers now: the network does not explain the failure.
    text = hasError ? *startupError : kCheckNetwork.text();
  } else if (hasError && *startupError != kConnFailed.text() &&
             (!networkErrorMessage(*startupError) || readsAsTls(*startupError))) {
    // For the remaining verdicts the startup error is kept only when it says more than a plain
    // network failure, which includes TLS errors. If it equals the kConnFailed text, the verdict's
    // hint is shown instead.
    text = *startupError;
  } else {
    text = tools::connectivityHintText(*verdict);
  }
  // Each branch ends here, so error text from outside is sanitized before it reaches the card.
  return panel_api::sanitizeErrorText(text);
}

// ---- the failure card's probe ----

FailureCardProbe::FailureCardProbe(panel_api::ConnectivityProbe& probe,
                                   std::function<void()> changed)
    : probe_(probe), changed_(std::move(changed)) {}

// A suspended run() holds its own reference to this flag, so it can still read it after the probe
// object is gone.
FailureCardProbe::~FailureCardProbe() { *alive_ = false; }

// Starts one probe per period of failure; repeated calls with the same state do nothing. Recovery
// drops the verdict, so the next failure begins with a new check.
void FailureCardProbe::update(bool startupFailed) {
  if (startupFailed && !started_) {
    started_ = true;
    ++generation_;
    // Set before the task starts, because a probe that finishes without suspending clears it again
    // inside the call.
    pending_ = true;
    startDetached(run(generation_));
  } else if (!startupFailed && started_) {
    started_ = false;
    ++generation_;
    verdict_.reset();
    pending_ = false;
  }
}

QCoro::Task<void> FailureCardProbe::run(int generation) {
  // Copied into the coroutine's frame, as members may not be touched after the await until this
  // flag has been read.
  const std::shared_ptr<bool> alive = alive_;
  panel_api::ConnectivityProbe& probe = probe_;
  std::optional<NetVerdict> verdict;
  try {
    auto probing = probe.probeConnectivity();
    verdict = co_await std::move(probing);
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("网络探测失败: ") + QString::fromUtf8(e.what()));
  } catch (...) {
  }
  // The flag is tested first, since generation_ is itself a member. The number discards late
  // results: a first failure runs as 1, recovery makes it 2 and a second failure 3, so an answer
  // from run 1 no longer counts.
  if (!*alive || generation != generation_) co_return;
  if (verdict) verdict_ = verdict;
  // Cleared even when the probe threw, so the card does not stay on the checking text.
  pending_ = false;
  if (changed_) changed_();
}

// ---- the page ----

SignInPageModel::SignInPageModel(SignInPageModelDeps deps, QObject* parent)
    : QObject(parent),
      deps_(std::move(deps)),
      cardProbe_(
          *[&] {
            // The probe is bound as a reference before the constructor body runs, so its null
            // check has to happen here and not with the others below.
            if (!deps_.probe) throw std::invalid_argument("sign-in page built without probe");
            return deps_.probe;
          }(),
          [this] { rebuild(); }) {
  // Names the first missing dependency in this order: with both clock and login absent, the
  // message says "clock".
  const char* missing = !deps_.clock         ? "clock"
                        : !deps_.container   ? "container"
                        : !deps_.login       ? "login"
                        : !deps_.credentials ? "credentials"
                        : !deps_.sources     ? "sources"
                        : !deps_.host        ? "host"
                                             : nullptr;
  if (missing) throw std::invalid_argument(std::string("sign-in page built without ") + missing);
  panel_api::SignInPageDeps a;
  a.clock = deps_.clock;
  a.container = deps_.container;
  a.login = deps_.login;
  a.credentials = deps_.credentials;
  a.page = this;
  a.probe = deps_.probe;
  a.navigator = deps_.navigator;
  actions_ = std::make_unique<panel_api::SignInPageActions>(a);

  // The facts and actions_ are in place before the first update, because a probe that ends at once
  // calls rebuild() from within it.
  facts_ = deps_.sources->facts();
  cardProbe_.update(facts_.startup == SignInStartup::failed);
  sourcesWatch_ = deps_.sources->watch([this] { rebuild(); });
  accountWatch_ =
      deps_.container->holder(panel_api::accountProvider).listen([this](const auto&, const auto&) {
        rebuild();
      });
  // Started last, so anything it changes finds both watches already listening.
  actions_->start();
}

SignInPageModel::~SignInPageModel() {
  // Lowered first, so a rebuild() arriving while the watches are released returns without touching
  // the page.
  shown_ = false;
  sourcesWatch_ = {};
  accountWatch_ = {};
}

QString SignInPageModel::title() const {
  // The override is copied because replace() works in place. "Hi {app}" with the display name
  // "Demo" becomes "Hi Demo".
  if (deps_.greetingOverride)
    return QString(*deps_.greetingOverride).replace(QStringLiteral("{app}"), deps_.displayName);
  return kWelcomeBack.text();
}

QString SignInPageModel::subtitle() const {
  // A custom greeting stands alone, so the subtitle is empty.
  if (deps_.greetingOverride) return {};
  return kLoginToContinue.text(deps_.displayName);
}

QString SignInPageModel::emailText() { return panel_api::SignInPageActions::emailFieldText(); }
QString SignInPageModel::passwordText() {
  return panel_api::SignInPageActions::passwordFieldText();
}
QString SignInPageModel::rememberText() { return kRemember.text(); }
QString SignInPageModel::mailLoginText() { return kMailLogin.text(); }
QString SignInPageModel::forgotText() { return kForgot.text(); }
QString SignInPageModel::noAccountText() { return kNoAccount.text(); }
QString SignInPageModel::registerText() { return kRegister.text(); }
QString SignInPageModel::supportText() { return kSupport.text(); }
QString SignInPageModel::retryText() { return kRetry.text(); }

void SignInPageModel::setEmail(const QString& v) {
  if (actions_->form().email == v) return;
  actions_->form().email = v;
  emit changed();
}

void SignInPageModel::setPassword(const QString& v) {
  if (actions_->form().password == v) return;
  actions_->form().password = v;
  emit changed();
}

void SignInPageModel::setRememberPassword(bool v) {
  if (actions_->form().rememberPassword == v) return;
  actions_->form().rememberPassword = v;
  emit changed();
}

void SignInPageModel::setShowPassword(bool v) {
  if (actions_->form().showPassword == v) return;
  actions_->form().showPassword = v;
  emit changed();
}

bool SignInPageModel::signingIn() const {
  // Taken from the shared account state and not from the form, so a loading state set elsewhere
  // shows here too; accountWatch_ triggers the refresh.
  return deps_.container->read(panel_api::accountProvider).state.isLoading;
}

QString SignInPageModel::loginText() const {
  return configLoading() ? kLoadingConfig.text() : kLogin.text();
}

bool SignInPageModel::failureShown() const {
  return facts_.startup == SignInStartup::failed || facts_.remoteConfigUnreadable;
}

QString SignInPageModel::failureText() const {
  // A failed startup takes precedence over an unreadable configuration. failureKey() tests in the
  // same order, which keeps the key matched to the text.
  if (facts_.startup == SignInStartup::failed)
    return startupFailureText(facts_.startupError, cardProbe_.pending(), cardProbe_.verdict());
  if (facts_.remoteConfigUnreadable) return kUnreadable.text();
  return {};
}

QString SignInPageModel::failureKey() const {
  if (facts_.startup == SignInStartup::failed) return QStringLiteral("init-fail-text");
  if (facts_.remoteConfigUnreadable) return QStringLiteral("config-unreadable-text");
  return {};
}

void SignInPageModel::submit() {
  // Checked again here, as a submit can come from something other than the disabled button.
  if (!loginEnabled()) return;
  startDetached(submitAndWait());
}

QCoro::Task<void> SignInPageModel::submitAndWait() {
  auto running = actions_->submitSignIn();
  co_await std::move(running);
}

void SignInPageModel::openMailLogin() {
  if (mailLoginOffered()) actions_->openMailLoginEntry();
}
void SignInPageModel::openForgotPassword() { startDetached(actions_->openResetFromSignIn()); }
// Goes through the actions rather than directly to the host, as the reset link does;
// pushRegistrationPage() below is the step that reaches the host.
void SignInPageModel::openRegister() { startDetached(actions_->openRegisterFromSignIn()); }
void SignInPageModel::openSupport() {
  if (supportAvailable()) deps_.host->openCustomerService();
}

// Changes no state of the page itself: the card stays as it is until a later rebuild() reads new
// facts.
void SignInPageModel::retry() { startDetached(deps_.host->retryInitialization()); }

// Silences the page while the object lives on: with shown_ false, a probe finishing later still
// calls rebuild(), which then does nothing.
void SignInPageModel::close() {
  shown_ = false;
  sourcesWatch_ = {};
  accountWatch_ = {};
}

QCoro::Task<void> SignInPageModel::pushRegistrationPage() {
  auto pushing = deps_.host->pushRegistrationPage();
  co_await std::move(pushing);
}

QCoro::Task<void> SignInPageModel::pushPasswordResetPage() {
  auto pushing = deps_.host->pushPasswordResetPage();
  co_await std::move(pushing);
}

void SignInPageModel::openMailLoginSheet(QString email) {
  deps_.host->openMailLoginSheet(std::move(email));
}

void SignInPageModel::scheduleInitializationAfterFrame() {
  deps_.host->scheduleInitializationAfterFrame();
}

void SignInPageModel::rebuild() {
  if (!shown_) return;
  facts_ = deps_.sources->facts();
  // Updated before the signal, so a new failure is already pending when the view reads the card's
  // text. A probe that ends at once re-enters rebuild(), where update() finds it started and does
  // not start another.
  cardProbe_.update(facts_.startup == SignInStartup::failed);
  emit changed();
}

}  // namespace vusk::screens::account
