/*
 * Shapes the registration form from the guest configuration and hands its values to the account
 * layer's actions. The free address, the prefix and the repeated password live in the model, while
 * the other inputs go straight into the actions' form. Setters store a changed value and emit
 * changed(), and a configuration change picks the address field again and does the same. Both
 * buttons refresh the form's address before their flow starts, and the actions call back into
 * validateForm() through deps.page.
 */
#include "screens/account/sign_in/register_page.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/account/account_entry.h"

namespace vusk::screens::account {

namespace {

const Msg kInviteRequiredLabel{"xboardInviteCode", "Invite Code"};
const Msg kInviteOptionalLabel{"inviteCodeOptional", "Invite Code (optional)"};

QVariantMap registerTexts() {
  static const Msg msgs[] = {
      {"createAccount", "Create Account"},
      {"fillInfoToRegister", "Please fill in the following information to complete registration"},
      {"emailAddress", "Email Address"},
      {"pleaseEnterYourEmailAddress", "Please enter your email address"},
      {"pleaseEnterEmailPrefix", "Please enter email prefix"},
      {"password", "Password"},
      {"pleaseEnterAtLeast8CharsPassword", "Please enter at least 8 characters password"},
      {"confirmNewPassword", "Confirm New Password"},
      {"pleaseReEnterPassword", "Please re-enter password"},
      {"emailVerificationCode", "Email Verification Code"},
      {"pleaseEnterEmailVerificationCode", "Please enter email verification code"},
      {"sendVerificationCode", "Send Verification Code"},
      {"pleaseEnterInviteCode", "Please enter invite code"},
      {"registerAccount", "Register Account"},
      {"alreadyHaveAccount", "Already have an account?"},
      {"loginNow", "Login Now"},
  };
  QVariantMap out;
  for (const Msg& m : msgs) out.insert(QString::fromLatin1(m.key), m.text());
  return out;
}

}  // namespace

RegisterPageModel::RegisterPageModel(panel_api::RegistrationPageDeps deps, QObject* parent)
    : EntryFormPageModel(parent),
      container_(*(deps.entry.container
                       ? deps.entry.container
                       : throw std::invalid_argument("registration page built without container"))),
      board_(deps.entry.board) {
  // The initializer list has already taken the container and board, because deps is moved away on
  // the next line.
  deps.page = this;
  actions_ = std::make_unique<panel_api::RegistrationPageActions>(std::move(deps));
  emailRule_ = new EntryFieldRule(registerEmailError, this);
  prefixRule_ = new EntryFieldRule(registerPrefixError, this);
  passwordRule_ = new EntryFieldRule(registerPasswordError, this);
  // The comparison reads password() at the time of the check, so it follows later edits of the
  // first password field. It goes through actions_, which therefore has to exist by then.
  confirmRule_ = new EntryFieldRule(
      [this](const QString& text) { return registerConfirmError(text, password()); }, this);
  codeRule_ = new EntryFieldRule(registerCodeError, this);
  // Set up last, since the callback writes into the actions' form through syncEmailField(). The
  // sync comes before the signal so that listeners read an address matching the new suffix list.
  configWatch_ =
      panel_api::guestConfigProvider.in(container_).listen([this](const auto&, const auto&) {
        syncEmailField();
        emit changed();
      });
}

RegisterPageModel::~RegisterPageModel() { markGone(); }

QVariantMap RegisterPageModel::texts() const { return registerTexts(); }

std::optional<panel::ConfigModel> RegisterPageModel::shownConfig() const {
  return panel_api::loadedGuestConfig(container_);
}

QString RegisterPageModel::configState() const {
  auto& holder = panel_api::guestConfigProvider.in(container_);
  // A holder without a value counts as loading, not as failed. "failed" is left for a finished
  // load that yields no configuration.
  if (!holder.hasValue() || holder.get().isLoading()) return QStringLiteral("loading");
  return shownConfig() ? QStringLiteral("loaded") : QStringLiteral("failed");
}

QStringList RegisterPageModel::suffixes() const {
  return panel_api::allowedEmailSuffixes(shownConfig());
}

// Always gives a usable list position: 0 when nothing is chosen or the choice is not in the list.
// With suffixes {"x.com", "y.com"} and "y.com" chosen the result is 1.
int RegisterPageModel::suffixIndex() const {
  const auto& chosen = actions_->form().emailSuffix;
  if (!chosen) return 0;
  const int at = static_cast<int>(suffixes().indexOf(*chosen));
  return at < 0 ? 0 : at;
}

bool RegisterPageModel::showCode() const {
  const auto config = shownConfig();
  return config && config->isEmailVerify;
}

// Without a loaded configuration the invite code is labelled as optional.
QString RegisterPageModel::inviteLabel() const {
  const auto config = shownConfig();
  return config && config->isInviteForce ? kInviteRequiredLabel.text() + QStringLiteral(" *")
                                         : kInviteOptionalLabel.text();
}

bool RegisterPageModel::inviteLocked() const { return panel_api::hasFixedInviteCode(board_); }

// With a suffix list the form receives the bare prefix, otherwise the full address. Typing "ann"
// as the prefix stores "ann", with the suffix kept apart in emailSuffix. Since email_ and prefix_
// are separate, switching between the two modes loses neither text.
void RegisterPageModel::syncEmailField() {
  actions_->form().email = suffixes().isEmpty() ? email_ : prefix_;
}

void RegisterPageModel::setEmail(const QString& text) {
  if (email_ == text) return;
  email_ = text;
  syncEmailField();
  emit changed();
}

void RegisterPageModel::setPrefix(const QString& text) {
  if (prefix_ == text) return;
  prefix_ = text;
  syncEmailField();
  emit changed();
}

void RegisterPageModel::setPassword(const QString& text) {
  if (actions_->form().password == text) return;
  actions_->form().password = text;
  emit changed();
}

void RegisterPageModel::setConfirmPassword(const QString& text) {
  if (confirm_ == text) return;
  confirm_ = text;
  emit changed();
}

void RegisterPageModel::setInviteCode(const QString& text) {
  // A fixed code cannot be overwritten from the field, even if the view still sends an edit.
  if (inviteLocked() || actions_->form().inviteCode == text) return;
  actions_->form().inviteCode = text;
  emit changed();
}

void RegisterPageModel::setEmailCode(const QString& text) {
  if (actions_->form().emailCode == text) return;
  actions_->form().emailCode = text;
  emit changed();
}

QString RegisterPageModel::composedEmail() {
  syncEmailField();
  return actions_->registerEmail();
}

void RegisterPageModel::start() {
  if (started_) return;
  // Set before the call, so a start that throws is not tried again and a nested call returns at
  // once.
  started_ = true;
  try {
    actions_->start();
  } catch (const std::exception&) {
    // No remote configuration loaded yet: the field was synced before listening failed.
  }
  emit changed();
}

void RegisterPageModel::pickSuffix(int index) {
  const QStringList list = suffixes();
  if (index < 0 || index >= list.size()) return;
  // The suffix text is stored rather than its index, so suffixIndex() can find it again after the
  // list is reordered.
  actions_->form().emailSuffix = list.at(index);
  emit changed();
}

// Turns error display on first, so a failed attempt also marks fields the user never touched. The
// address rule follows the mode in use, and the code counts only while its field is shown.
bool RegisterPageModel::validateForm() {
  setShowErrors(true);
  const bool withSuffixes = !suffixes().isEmpty();
  bool ok = (withSuffixes ? registerPrefixError(prefix_) : registerEmailError(email_)).isEmpty();
  ok = registerPasswordError(password()).isEmpty() && ok;
  ok = registerConfirmError(confirm_, password()).isEmpty() && ok;
  if (showCode()) ok = registerCodeError(emailCode()).isEmpty() && ok;
  return ok;
}

QCoro::Task<void> RegisterPageModel::registerNow() {
  syncEmailField();
  QCoro::Task<void> running = actions_->registerFlow();
  co_await std::move(running);
}

QCoro::Task<void> RegisterPageModel::sendCodeNow() {
  syncEmailField();
  QCoro::Task<void> running = actions_->sendCodeValidated();
  co_await std::move(running);
}

void RegisterPageModel::registerAccount() {
  // The busy flag belongs to the actions' form; checking it here keeps a second press from
  // starting another flow.
  if (busy()) return;
  startDetached(registerNow());
}

void RegisterPageModel::sendCode() {
  if (sendingCode()) return;
  startDetached(sendCodeNow());
}

void RegisterPageModel::back() { closePage(); }

}  // namespace vusk::screens::account
