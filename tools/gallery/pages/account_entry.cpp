// The account pages the sign-in page opens, over a state container of their own that holds the
// panel's public configuration as the stand-in panel hands it out: the registration form with
// that configuration (the allowed suffixes, the e-mail code with its send button running, the
// invite code fixed) and without it, its spinner while the configuration loads, and its field
// messages; the password reset page in both steps; the mail-link sheet before and after the
// mail went out.

#include <memory>

#include "foundation/clock.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel/board_sdk.h"
#include "panel_api/account/captcha.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/sign_in/mail_link_sheet.h"
#include "screens/account/sign_in/register_page.h"
#include "screens/account/sign_in/reset_password_page.h"

namespace vusk::gallery {

namespace {

using screens::account::MailLinkSheetModel;
using screens::account::RegisterPageModel;
using screens::account::ResetPasswordPageModel;

// The neighbours the pages' actions would call; no action runs in the gallery.
struct IdleProbe final : panel_api::ConnectivityProbe {
  // The verdict is fixed, so no network is touched, whatever the machine running the gallery can
  // reach.
  QCoro::Task<NetVerdict> probeConnectivity() override { co_return NetVerdict::serverUnreachable; }
};
struct IdleCaptcha final : panel_api::CaptchaHost {
  // Ends at once and never calls the result callback. A flow that waited for a captcha result
  // through this host would get none.
  QCoro::Task<void> showCaptchaDialog(panel_api::CaptchaChallenge, QString,
                                      std::function<void(panel_api::CaptchaResult)>) override {
    co_return;
  }
  void closeCaptchaDialog() override {}
};
struct IdleCredentials final : panel_api::CredentialMemory {
  QCoro::Task<panel_api::StoreResult<bool>> saveCredentials(QString, QString, bool) override {
    // Claims success though nothing is stored, so no credentials are left behind on the machine.
    co_return panel_api::StoreResult<bool>(panel_api::StoreSuccess<bool>{true});
  }
  QCoro::Task<panel_api::RememberedCredentials> loadRememberedCredentials() override {
    co_return panel_api::RememberedCredentials{};
  }
};
struct IdleCleanup final : panel_api::AccountSwitchCleanup {
  QCoro::Task<void> handleAccountSwitchCleanup(QString) override { co_return; }
};
struct IdleLinks final : panel_api::ExternalLinkOpener {
  bool openExternalLink(QString) override { return false; }
};
struct IdleLogin final : panel_api::LoginFlowEntry {
  QCoro::Task<bool> loginFlow(QString, QString, std::optional<QString>) override {
    co_return false;
  }
};
struct EmptyClipboard final : panel_api::ClipboardText {
  // Reports no text whatever the real clipboard holds, so a shot cannot change with what was last
  // copied on the machine.
  std::optional<QString> clipboardText() override { return std::nullopt; }
};

using GuestConfig = state::AsyncValue<std::optional<panel::ConfigModel>>;

// The stand-in panel's public configuration with registration restricted to two domains, the
// e-mail code required and an invite code required.
panel::ConfigModel restrictedConfig() {
  // Each page here that holds a configuration gets this one. A change to it shows in the register
  // states other than loading and without-configuration, and reaches the reset-password and
  // mail-link models too.
  panel::ConfigModel c;
  c.isEmailVerify = true;
  c.isInviteForce = true;
  c.emailWhitelistSuffix = {"vusk.test", "mail.vusk-example.org"};
  return c;
}

// What the three page models below borrow, kept in a base class listed before the page model. C++
// builds bases in that order and destroys them in reverse, so these parts exist before the model's
// constructor runs and are still there while its destructor does. Swapping the two bases would
// leave the model with pointers to parts not yet built.
struct EntryParts : OwnContainer {
  // `config`: the holder's value (loading, none = could not be had, or the configuration).
  explicit EntryParts(GuestConfig config) : provider(board::SdkProviderDeps{}) {
    // Runs again for each model made, so the call has to bear being repeated within one process.
    screens::account::useAccountQmlTypes();
    // Put in place before the page model's constructor runs, so the model finds the wanted
    // configuration from its first read and does not pass through another value.
    ownContainer.overrideValue(panel_api::guestConfigProvider.holderDef(), std::move(config));
  }
  // Fills in the part common to all three pages; each deps() below adds the neighbours its own
  // page needs. The result holds plain addresses of members of this object and must not be used
  // after it is gone.
  panel_api::AccountEntryDeps entry() {
    panel_api::AccountEntryDeps d;
    d.clock = &clock;
    d.container = &ownContainer;
    d.provider = &provider;
    d.probe = &probe;
    return d;
  }
  // The models are given this clock, not the shot's own in ShotContext, so moving the shot's clock
  // does not move theirs.
  VirtualClock clock;
  board::BoardSdkProvider provider;
  IdleProbe probe;
  // Each page takes only some of the following: registration takes captcha, credentials, cleanup
  // and links, password reset takes captcha alone, and the mail-link sheet takes login and
  // clipboard.
  IdleCaptcha captcha;
  IdleCredentials credentials;
  IdleCleanup cleanup;
  IdleLinks links;
  IdleLogin login;
  EmptyClipboard clipboard;
};

// Turns a state's name into the held value. "loading" gives the loading phase,
// "without-configuration" the data phase with data left unset, and any other name, the empty one
// included, the data phase with restrictedConfig(). A misspelt name therefore draws the full form
// and raises no error.
GuestConfig guestConfigFor(const QString& state) {
  GuestConfig v;
  if (state == QLatin1String("loading")) {
    v.phase = state::AsyncPhase::loading;
  } else {
    v.phase = state::AsyncPhase::data;
    if (state != QLatin1String("without-configuration")) v.data = restrictedConfig();
  }
  return v;
}

// The configuration is chosen by the state's name at construction, before the state's prepare step
// fills the fields. The names registered below must therefore match those in guestConfigFor letter
// for letter.
class GalleryRegister : private EntryParts, public RegisterPageModel {
 public:
  explicit GalleryRegister(const QString& state)
      : EntryParts(guestConfigFor(state)), RegisterPageModel(deps()) {}

 private:
  panel_api::RegistrationPageDeps deps() {
    panel_api::RegistrationPageDeps d;
    d.entry = entry();
    d.captcha = &captcha;
    d.credentials = &credentials;
    d.cleanup = &cleanup;
    d.links = &links;
    return d;
  }
};

class GalleryReset : private EntryParts, public ResetPasswordPageModel {
 public:
  // The empty name selects the data phase with restrictedConfig(), in both states of the page.
  GalleryReset() : EntryParts(guestConfigFor(QString())), ResetPasswordPageModel(deps()) {}

 private:
  panel_api::PasswordResetPageDeps deps() {
    panel_api::PasswordResetPageDeps d;
    d.entry = entry();
    d.captcha = &captcha;
    return d;
  }
};

class GalleryMailLink : private EntryParts, public MailLinkSheetModel {
 public:
  GalleryMailLink()
      : EntryParts(guestConfigFor(QString())),
        MailLinkSheetModel(deps(), QStringLiteral("demo@vusk.test")) {}

 private:
  panel_api::MailLinkPageDeps deps() {
    panel_api::MailLinkPageDeps d;
    d.entry = entry();
    d.login = &login;
    d.clipboard = &clipboard;
    return d;
  }
};

// The cast is unchecked: T must be the very class that the page's factory made, so a step moved to
// another page needs its type changed as well.
template <class T>
T& modelOf(ShotContext& c) {
  return *static_cast<T*>(c.model);
}

// Wraps a plain function as a state's prepare coroutine. The co_return is what makes the lambda a
// coroutine, which its Task return type calls for. The step runs in one go with no wait inside; a
// state that has to let time pass needs a prepare of its own.
GalleryState prepared(const char* name, std::function<void(ShotContext&)> step) {
  return GalleryState{.name = QString::fromLatin1(name),
                      .prepare = [step](ShotContext& c) -> QCoro::Task<void> {
                        step(c);
                        co_return;
                      }};
}

}  // namespace

void registerAccountEntryPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("register"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/RegisterPage.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryRegister>(c.state);
      },
      .states = {prepared("with-configuration",
                          [](ShotContext& c) {
                            auto& m = modelOf<GalleryRegister>(c);
                            // Only the part before the suffix is entered, since this configuration
                            // lists allowed suffixes. The without-configuration state has no such
                            // list and sets the whole address with setEmail.
                            m.setPrefix(QStringLiteral("ada"));
                            m.setPassword(QStringLiteral("correct-horse"));
                            m.setConfirmPassword(QStringLiteral("correct-horse"));
                          }),
                 prepared("code-sending",
                          [](ShotContext& c) {
                            auto& m = modelOf<GalleryRegister>(c);
                            m.setPrefix(QStringLiteral("ada"));
                            m.pickSuffix(1);
                            // Written straight into the form, so the button looks busy though no
                            // send was started. The write goes past the model's setters, hence the
                            // rebuild() after it.
                            m.form().sendingCode = true;
                            m.rebuild();
                          }),
                 prepared("without-configuration",
                          [](ShotContext& c) {
                            modelOf<GalleryRegister>(c).setEmail(QStringLiteral("ada@vusk.test"));
                          }),
                 prepared("field-errors",
                          [](ShotContext& c) {
                            auto& m = modelOf<GalleryRegister>(c);
                            // Bad input for several fields at once: the prefix carries an @, and
                            // the passwords have 5 and 7 characters and so differ from each other.
                            // validateForm() comes last because it judges the values set before
                            // it.
                            m.setPrefix(QStringLiteral("ada@"));
                            m.setPassword(QStringLiteral("short"));
                            m.setConfirmPassword(QStringLiteral("shorter"));
                            m.setEmailCode(QStringLiteral("12345"));
                            m.validateForm();
                          }),
                 plainState(QStringLiteral("loading"))},
  });
  registry.add({
      .id = QStringLiteral("reset-password"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/ResetPasswordPage.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryReset>();
      },
      .states = {prepared("send-code",
                          [](ShotContext& c) {
                            modelOf<GalleryReset>(c).setEmail(QStringLiteral("ada@vusk.test"));
                          }),
                 prepared("set-password",
                          [](ShotContext& c) {
                            auto& m = modelOf<GalleryReset>(c);
                            m.setEmail(QStringLiteral("ada@vusk.test"));
                            // Moves to the second step directly, as no code is ever sent here. The
                            // short code and password that follow belong to that step, and
                            // validateForm() runs once both are in.
                            m.form().step = ResetPasswordStep::resetPassword;
                            m.setCode(QStringLiteral("12"));
                            m.setNewPassword(QStringLiteral("abc"));
                            m.validateForm();
                          })},
  });
  registry.add({
      .id = QStringLiteral("mail-link"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/MailLinkSheet.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryMailLink>();
      },
      .states = {plainState(QStringLiteral("send")),
                 prepared("link",
                          [](ShotContext& c) {
                            auto& m = modelOf<GalleryMailLink>(c);
                            // Marks the mail as sent without sending one. As with sendingCode
                            // above, the field is set past the model's setters, so the closing
                            // rebuild() has to stay after it.
                            m.form().sent = true;
                            m.setLink(QStringLiteral(
                                "https://panel.vusk.test/#/login?verify=3f9c2b7e1a&redirect="
                                "dashboard"));
                            m.rebuild();
                          })},
      .placement = Placement::centre,
  });
}

}  // namespace vusk::gallery
