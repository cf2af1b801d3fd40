// Journeys of the signed-out and account screens: the build's greeting on the sign-in page, the
// e-mail reminder switches that follow the account signed in, and the registration and reset
// pages on the account backdrop with its glows and the app badge.

#include "journey.h"

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testbed/panel/panel_server.h"

namespace vusk::journeys {

namespace {

// The build's greeting setting: Base64 of a UTF-8 text.
std::string base64Of(const QString& text) { return text.toUtf8().toBase64().toStdString(); }

// The largest difference of the three channels.
int channelDistance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                   std::abs(a.blue() - b.blue())});
}

// One of the greeting journeys: the sign-in page's title and subtitle under the given setting.
Journey greetingJourney(std::string id, std::string story, std::optional<std::string> setting,
                        std::vector<Step> sees) {
  Journey j;
  j.id = std::move(id);
  j.story = std::move(story);
  if (setting) j.environment = {{"VUSK_LOGIN_SUBTITLE", *setting}};
  j.steps = {launch(), see("sign-in-page", t("xboardLogin"))};
  j.steps.insert(j.steps.end(), sees.begin(), sees.end());
  return j;
}

// The stock greeting: the title and the subtitle naming the app.
std::vector<Step> stockGreeting() {
  return {
      see("title", t("welcomeBack")),
      see("subtitle", t("loginToContinueAccount", {QStringLiteral("Tolvi")})),
  };
}

// Two accounts of their own on the stand-in panel, with the reminder flags each gives.
constexpr const char* kFirstEmail = "first-reminders@vusk.test";
constexpr const char* kSecondEmail = "second-reminders@vusk.test";
constexpr const char* kAccountPassword = "reminders-pass-1";

Check addAccount(const char* email, bool remindExpire, bool remindTraffic) {
  return [=](World& w) {
    testbed::UserSeed seed;
    seed.email = email;
    seed.password = kAccountPassword;
    seed.extraInfo = {{"remind_expire", remindExpire ? 1 : 0},
                      {"remind_traffic", remindTraffic ? 1 : 0}};
    w.panel().addUser(seed);
    return std::string();
  };
}

// The sign-in of one of them from the sign-in page, up to home.
std::vector<Step> signInAs(const char* email) {
  return {
      type("email", t("xboardEmail"), QString::fromLatin1(email)),
      type("password", t("xboardPassword"), QString::fromLatin1(kAccountPassword)),
      click("log-in", t("xboardLogin")),
      see("home", t("uiConnect")).within(40s),
  };
}

// Where the reminder switches' pictures are checked: the user centre scrolled down until the
// settings row just below the reminder card shows (the settings page it opens is closed again,
// the page staying where it was), the whole card on screen.
std::vector<Step> switchesShow(const std::string& name, bool expiry, bool traffic) {
  std::vector<Step> steps{
      // From the page's top: the order history near it, opened and closed again.
      click(name + "-up-to-orders", t("mineOrderHistory")),
      see(name + "-orders", t("noOrderRecords")).within(20s),
      press(name + "-orders-closed", Qt::Key_Escape),
      gone(name + "-orders-gone", t("noOrderRecords")),
      click(name + "-down-to-settings", t("mineToolSettings")),
      see(name + "-settings", t("themeColor")),
      press(name + "-settings-closed", Qt::Key_Escape),
      gone(name + "-back", t("themeColor")),
      see(name + "-card", t("emailReminderSection")),
      see(name + "-expiry-row", t("expiryEmailReminder")),
      see(name + "-traffic-row", t("trafficEmailReminder")),
  };
  steps.push_back(expiry ? see(name + "-expiry-on", checked(t("expiryEmailReminder")))
                         : gone(name + "-expiry-off", checked(t("expiryEmailReminder"))));
  steps.push_back(traffic ? see(name + "-traffic-on", checked(t("trafficEmailReminder")))
                          : gone(name + "-traffic-off", checked(t("trafficEmailReminder"))));
  return steps;
}

// The steps one after the other.
std::vector<Step> inTurn(std::vector<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

// The account backdrop's two glows: towards the top right the accent, towards the bottom left
// the second accent, each against the same height at the other side of the page.
std::string backdropGlows(World& w) {
  const QImage picture = w.picture();
  if (picture.isNull()) return "no picture of the window";
  const QColor topRight = pixelAt(picture, 0.985, 0.14), topLeft = pixelAt(picture, 0.015, 0.14);
  const QColor bottomLeft = pixelAt(picture, 0.015, 0.985);
  const QColor bottomRight = pixelAt(picture, 0.985, 0.985);
  if (channelDistance(topRight, topLeft) < 6)
    return "no glow towards the top right: " + topRight.name().toStdString() + " there, " +
           topLeft.name().toStdString() + " at the left";
  if (channelDistance(bottomLeft, bottomRight) < 6)
    return "no glow towards the bottom left: " + bottomLeft.name().toStdString() + " there, " +
           bottomRight.name().toStdString() + " at the right";
  return {};
}

// The app badge over the reset page's title: a square of the accent, 40 to 90 px wide, at least
// 40 px high, on the backdrop (the picture's other strongly coloured parts are wider, as the
// gradient button, or are the title bar's small icon above the page).
std::string badgeShows(World& w) {
  const QImage picture = w.picture();
  if (picture.isNull()) return "no picture of the window";
  int run = 0, best = 0, lastLeft = -1;
  for (int y = 48; y < picture.height() * 2 / 3; ++y) {
    int left = -1, right = -1, count = 0;
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.hsvSaturationF() < 0.45 || c.valueF() < 0.5) continue;
      if (left < 0) left = x;
      right = x;
      ++count;
    }
    const int width = right - left;
    const bool square = left >= 0 && width >= 40 && width <= 90 && count >= 20 &&
                        (lastLeft < 0 || std::abs(left - lastLeft) <= 4);
    run = square ? run + 1 : 0;
    lastLeft = square ? left : -1;
    best = std::max(best, run);
  }
  if (best < 40)
    return "no badge on the page: the tallest accent square is " + std::to_string(best) + " px";
  return {};
}

}  // namespace

Journey signInGreeting() {
  return greetingJourney(
      "sign-in-greeting",
      "a build with its own greeting: the sign-in page greets with it, the app's name in it",
      base64Of(QStringLiteral("Hello from {app}, the {app} way\nnot this line")),
      {
          see("greeting", literal(QStringLiteral("Hello from Tolvi, the Tolvi way"))),
          gone("no-stock-title", t("welcomeBack")),
          gone("no-stock-subtitle", t("loginToContinueAccount", {QStringLiteral("Tolvi")})),
      });
}

Journey signInGreetingUnset() {
  return greetingJourney("sign-in-greeting-unset",
                         "a build without a greeting: the stock title and subtitle", std::nullopt,
                         stockGreeting());
}

Journey signInGreetingBlank() {
  return greetingJourney("sign-in-greeting-blank",
                         "a build whose greeting is blank: the stock title and subtitle",
                         base64Of(QStringLiteral("  \r\n \t")), stockGreeting());
}

Journey signInGreetingNotBase64() {
  return greetingJourney("sign-in-greeting-not-base64",
                         "a build whose greeting is not Base64: the stock title and subtitle",
                         std::string("*** not base64 ***"), stockGreeting());
}

Journey remindersFollowTheAccount() {
  Journey j;
  j.id = "reminders-follow-the-account";
  j.story =
      "the user centre opened before the account has loaded shows both reminders on; once it "
      "loads they are the account's, and after signing in as another account, that one's";
  j.steps = inTurn({
      {
          expect("first-account", "an account with the expiry reminder off",
                 addAccount(kFirstEmail, false, true)),
          expect("second-account", "an account with the traffic reminder off",
                 addAccount(kSecondEmail, true, false)),
          // The account's details do not come yet: the sign-in keeps the session without them.
          expect("details-fail", "the panel fails the account's details",
                 [](World& w) {
                   w.panel().setFault("/user/info", testbed::Fault::json(500, "busy"));
                   return std::string();
                 }),
          launch(),
          see("sign-in-page", t("xboardLogin")),
      },
      signInAs(kFirstEmail),
      {click("user-centre", t("userCenter"))},
      switchesShow("not-loaded", true, true),
      {
          expect("details-answer", "the panel answers the account's details again",
                 [](World& w) {
                   w.panel().clearFault("/user/info");
                   return std::string();
                 }),
          click("refresh", windowControl("mineRefresh")),
      },
      switchesShow("first", false, true),
      {
          click("logout", t("logout")),
          see("asked", t("confirmLogout")),
          click("confirm", t("logout")),
          see("signed-out", t("xboardLogin")).within(20s),
      },
      signInAs(kSecondEmail),
      {click("user-centre-again", t("userCenter"))},
      switchesShow("second", true, false),
  });
  return j;
}

Journey entryPagesOnTheBackdrop() {
  Journey j;
  j.id = "entry-pages-backdrop";
  j.story =
      "signed out in the stock look: the registration page lies on the account backdrop with "
      "its two glows, and the password reset page shows the app badge over its title";
  j.skin = "classic";
  j.steps = {
      launch(),
      see("sign-in-page", t("xboardLogin")),
      click("open-registration", t("xboardRegister")),
      see("registration", t("fillInfoToRegister")).within(20s),
      expect("glows", "the backdrop's glows show at the top right and the bottom left",
             backdropGlows),
      press("back", Qt::Key_Escape),
      see("sign-in-again", t("xboardLogin")),
      click("open-reset", t("xboardForgotPassword")),
      see("reset-page", t("enterEmailForResetLink")).within(20s),
      expect("badge", "the app badge shows over the reset page's title", badgeShows),
      expect("reset-glows", "the reset page lies on the same backdrop", backdropGlows),
  };
  return j;
}

}  // namespace vusk::journeys
