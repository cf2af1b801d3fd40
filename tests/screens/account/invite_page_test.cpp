// The invite page against the stand-in panel in both flavours: the body and the figures from
// the shared invite state, the records ten at a time with Load More, the status table, the
// invite links and their copies, and the transfer, withdrawal and link dialogs on a real root
// navigator (the cents of a typed amount, the method the panel receives).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>

#include "models/domain_entities.h"
#include "panel_api/invite/invite_notifier.h"
#include "panel_api/invite/invite_page_actions.h"
#include "panel_api/user_centre/user_centre_actions.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "payment_fixture.h"
#include "screens/account/invite/invite_page.h"
#include "screens/account/invite/invite_rules.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {
namespace {

using namespace std::chrono_literals;
using panel_api::InviteState;
using panel_api::kAccountEmail;
using testbed::Fault;

// ---- rules ------------------------------------------------------------------------------------

TEST(InviteRules, StatusTableGivesTextAndAccent) {
  // Status codes with a name of their own run from 0 to 3. Any other value, negative ones
  // included, falls back to grey "Unknown", so a new panel code still gets a text and a colour.
  // The colours are written as 0xAARRGGBB, which is the order rgba() returns, hence the leading FF
  // for opaque.
  const struct {
    std::int64_t status;
    const char* text;
    QRgb colour;
  } cases[] = {{0, "Pending", 0xFFFF9800}, {1, "Issuing", 0xFF2196F3}, {2, "Valid", 0xFF4CAF50},
               {3, "Invalid", 0xFFF44336}, {4, "Unknown", 0xFF9E9E9E}, {-1, "Unknown", 0xFF9E9E9E},
               {99, "Unknown", 0xFF9E9E9E}};
  for (const auto& c : cases) {
    EXPECT_EQ(commissionStatusText(c.status), QString::fromUtf8(c.text)) << c.status;
    EXPECT_EQ(commissionStatusColor(c.status).rgba(), c.colour) << c.status;
  }
}

TEST(InviteRules, InviteLinkTakesTheFirstUsableCandidate) {
  const struct {
    const char* domain;
    const char* site;
    const char* panel;
    const char* link;
  } cases[] = {
      {" https://x.com/ ", "https://site.example", "", "https://x.com/#/register?code=C"},
      {"http://plain.example//", "", "", "http://plain.example/#/register?code=C"},
      {"HTTPS://Caps.example", "", "", "HTTPS://Caps.example/#/register?code=C"},
      {"x.com", "", "", "https://x.com/#/register?code=C"},
      {" /// ", "https://site.example/", "", "https://site.example/#/register?code=C"},
      {"", "", "panel.example/", "https://panel.example/#/register?code=C"},
      {"", "", "", "C"},
      {"  ", "//", " / ", "C"},
  };
  // All three inputs go into the failure message, because the domain alone does not tell the rows
  // with an empty one apart.
  for (const auto& c : cases)
    EXPECT_EQ(buildInviteLink(QStringLiteral("C"), QString::fromUtf8(c.domain),
                              QString::fromUtf8(c.site), QString::fromUtf8(c.panel)),
              QString::fromUtf8(c.link))
        << c.domain << " | " << c.site << " | " << c.panel;
}

TEST(InviteRules, FiguresFollowTheStateWithTheirFallbacks) {
  // A default state has neither user nor overview. Unknown balances show as dots, while counts and
  // sums show as zero, so a waiting balance is not mistaken for an empty one.
  InviteState s;
  InviteFigures f = inviteFigures(s);
  EXPECT_EQ(f.accountBalance, QStringLiteral("···"));
  EXPECT_EQ(f.commissionBalance, QStringLiteral("···"));
  EXPECT_EQ(f.invitees, QStringLiteral("0"));
  EXPECT_EQ(f.rate, QStringLiteral("0%"));
  EXPECT_EQ(f.earnings, QStringLiteral("¥0.00"));
  EXPECT_EQ(f.pending, QStringLiteral("¥0.00"));
  EXPECT_FALSE(f.pendingAboveZero);

  // Without an overview the commission tile shows the user's commission balance.
  DomainUser user;
  // The user's balances are whole cents: 2050 becomes ¥20.50 and 99'999 becomes ¥999.99, which is
  // still written in full because it is below a thousand.
  user.balanceInCents = 2050;
  user.commissionBalanceInCents = 99'999;
  s.user = user;
  f = inviteFigures(s);
  EXPECT_EQ(f.accountBalance, QStringLiteral("¥20.50"));
  EXPECT_EQ(f.commissionBalance, QStringLiteral("¥999.99"));

  // With an overview but no user: the account tile waits, the commission comes from the overview.
  s.user.reset();
  // The overview's amounts are in currency units, not cents, so 88 is ¥88.00 and not ¥0.88. 1234.5
  // is shortened to ¥1.2k, and one cent, 0.01, is already enough to set pendingAboveZero.
  DomainInvite invite;
  invite.stats = InviteStats{.invitedCount = 7,
                             .commissionRate = 12,
                             .pendingCommission = 0.01,
                             .availableCommission = 1234.5,
                             .totalCommission = 88};
  s.invite = invite;
  f = inviteFigures(s);
  EXPECT_EQ(f.accountBalance, QStringLiteral("···"));
  EXPECT_EQ(f.commissionBalance, QStringLiteral("¥1.2k"));
  EXPECT_EQ(f.invitees, QStringLiteral("7"));
  EXPECT_EQ(f.rate, QStringLiteral("12%"));
  EXPECT_EQ(f.earnings, QStringLiteral("¥88.00"));
  EXPECT_EQ(f.pending, QStringLiteral("¥0.01"));
  EXPECT_TRUE(f.pendingAboveZero);
}

TEST(InviteRules, CommissionRecordJsonAndDates) {
  // A single-digit month, day, hour and minute, so that the expected texts further down also prove
  // the zero padding.
  const QDateTime at(QDate(2024, 3, 7), QTime(9, 5));
  const DomainCommission record{.id = 5, .tradeNo = "T5", .amount = 12.5, .status = 2,
                                .createdAt = at};
  const Json j = toJson(record);
  EXPECT_EQ(j.at("id"), 5);
  EXPECT_EQ(j.at("tradeNo"), "T5");
  EXPECT_DOUBLE_EQ(j.at("amount").get<double>(), 12.5);
  EXPECT_EQ(j.at("status"), 2);
  EXPECT_TRUE(j.at("createdAt").is_string());
  // The record sets no metadata, yet the key is written as an empty object instead of being left
  // out or null.
  EXPECT_TRUE(j.at("metadata").is_object());
  EXPECT_TRUE(j.at("metadata").empty());
  // The exact key count pins the shape of the JSON: a field added to the record's output has to be
  // added here as well.
  EXPECT_EQ(j.size(), 6u);
  // The round trip compares whole records, so the creation time has to survive its passage through
  // a string.
  EXPECT_EQ(fromJson<DomainCommission>(j), record);
  EXPECT_EQ(commissionDateText(at), QStringLiteral("2024-03-07"));
  EXPECT_EQ(inviteCodeTimeText(at), QStringLiteral("2024-03-07 09:05"));
  // An invalid date gives an empty text, not a placeholder or a made-up day.
  EXPECT_EQ(commissionDateText(QDateTime()), QString());
}

// ---- the page on the stand-in panel -----------------------------------------------------------

class TestInviteHost final : public InvitePageHost {
 public:
  // The page gets pointers into this host, so the host has to outlive it. The navigator is a real
  // one, which lets the tests read the dialog that is open; the clipboard and the close call are
  // only recorded.
  ui::RootNavigatorState* dialogs() override { return &navigator; }
  panel_api::ClipboardWriter* clipboard() override { return &copies; }
  QString inviteDomain() const override { return domain; }
  QString panelAddress() const override { return panelUrl; }
  void closePage() override { ++closes; }
  ui::RootNavigatorState navigator;
  panel_api::RecordingClipboard copies;
  QString domain;
  QString panelUrl;
  int closes = 0;
};

// Builds one record as the panel sends it. The page shows get_amount, in cents, so 100 reads
// ¥1.00; order_amount is ten times that and would show up at once if the wrong field were read.
// Adding the id to the time gives each record its own second.
nlohmann::json commissionRecord(int id, std::int64_t cents, int status) {
  return {{"id", id},
          {"order_amount", cents * 10},
          {"trade_no", "T" + std::to_string(id)},
          {"get_amount", cents},
          {"commission_status", status},
          {"created_at", 1'709'802'300 + id}};
}

class InvitePageTest : public panel_api::PaymentTest {
 protected:
  // The base set-up runs first, since the container, the refresher and the preferences used below
  // are its work. The deps hold plain pointers, so screenSdk is a member and lives as long as the
  // test does.
  void SetUp() override {
    PaymentTest::SetUp();
    screenSdk = std::make_unique<panel_api::FixtureSdkReadiness>(sdk);
    const panel_api::UserCentreDeps deps{
        .sdk = screenSdk.get(), .refresher = refresh.get(), .prefs = prefs.get(), .clock = &clock};
    container->overrideValue(panel_api::userCentreDepsProvider, deps);
    // Read by the account's work already: the held value is replaced too.
    container->holder(panel_api::userCentreDepsProvider).set(deps);
  }
  void TearDown() override {
    // A dialog a test left open is answered, so that what waits on it ends before the page.
    host.navigator.dismissAll();
    // Lets the coroutines that were waiting for the dialog's answer resume while the page they
    // belong to still exists.
    QCoreApplication::processEvents();
    // ...and its fade-out runs out on the test's clock.
    clock.advance(std::chrono::milliseconds(200));
    QCoreApplication::processEvents();
    // processEvents() does not deliver deleteLater() requests when no event loop is running, so
    // they are sent by hand: once before the page goes, and once more for whatever its destruction
    // posts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The page was built on the container and the clock, so it is destroyed before the base class
    // tears those down.
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PaymentTest::TearDown();
  }

  // Only builds the page. Loading starts when a test calls firstLoad() or pageShown(), which lets
  // it set faults and data first.
  InvitePageState& openPage() {
    page = std::make_unique<InvitePageState>(*container, clock, host);
    return *page;
  }
  const InviteState& inviteState() { return container->read(panel_api::inviteProvider).state; }
  void setAvailable(std::int64_t cents) {
    // The same amount goes into the invite statistics and into the user's commission balance, so
    // both sources of the commission tile agree. The account balance starts at 0, which the
    // transfer test relies on.
    panel.setInviteStat(kAccountEmail, {3, 12'345, 0, 10, cents});
    panel.setBalances(kAccountEmail, 0, cents);
  }
  template <class T>
  T drive(QCoro::Task<T> task) {
    return panel_api::driveWhileIdle(std::move(task), clock, [] { return true; }, Millis(50));
  }
  // Moves virtual time on until `done`, in small steps, giving the panel's answers real time.
  bool runUntil(const std::function<bool()>& done) {
    // Each poll moves the clock before it checks, so at least one 20 ms step is taken even when
    // the condition already holds.
    return waitFor([&] {
      clock.advance(20ms);
      return done();
    });
  }
  // Returns the model of the dialog on show. With no dialog, or with a model of another type, the
  // lookup and the casts end in nullptr, which is why the tests assert the result before using it.
  InviteDialogHandle* shownHandle() {
    return qobject_cast<InviteDialogHandle*>(
        host.navigator.dialogProperties().value(QStringLiteral("model")).value<QObject*>());
  }

  // Members are destroyed in reverse order, so the page, declared last, goes before the host it
  // calls into.
  std::unique_ptr<panel_api::FixtureSdkReadiness> screenSdk;
  TestInviteHost host;
  std::unique_ptr<InvitePageState> page;
};

TEST_P(InvitePageTest, ShowsProgressThenTheFailureViewThenTheContent) {
  InvitePageState& p = openPage();
  EXPECT_EQ(p.body(), QStringLiteral("progress"));
  panel.setFault("/user/invite/fetch", Fault::json(500, "server down"));
  // Capturing starts before the first load and lasts to the end of the test. The single toast
  // expected at the bottom therefore also proves that the successful refresh in between said
  // nothing.
  test::ToastCapture toasts;
  drive(p.firstLoad());
  EXPECT_EQ(p.body(), QStringLiteral("failed"));
  ASSERT_NE(p.failure(), nullptr);
  EXPECT_TRUE(toasts.texts().isEmpty()) << "the first load shows no toast";

  panel.clearFaults();
  setAvailable(500);
  // A successful refresh leaves the failure view as well: the body changes to the content and the
  // stored failure is cleared.
  drive(p.refreshInvitePage(true));
  EXPECT_EQ(p.body(), QStringLiteral("content"));
  EXPECT_EQ(p.failure(), nullptr);
  EXPECT_EQ(p.figureValues().commissionBalance, QStringLiteral("¥5.00"));
  EXPECT_FALSE(p.refreshing());

  // Later failures keep the content and say so.
  panel.setFault("/user/invite/fetch", Fault::json(500, "server down"));
  drive(p.refreshInvitePage(true));
  EXPECT_EQ(p.body(), QStringLiteral("content"));
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Refresh failed, showing previous data")});
}

// The page's view says it is shown when it is made (and a kept-alive page may say so again):
// the first load starts after the first frame, once.
TEST_P(InvitePageTest, ShownTwiceTheFirstLoadRunsOnceAfterTheFirstFrame) {
  InvitePageState& p = openPage();
  // Counted after the page is built, so that requests made earlier do not enter the comparison.
  const std::size_t before = requests("/user/invite/fetch");
  p.pageShown();
  EXPECT_EQ(requests("/user/invite/fetch"), before) << "nothing before the first frame";
  EXPECT_FALSE(p.refreshing());
  // The second call comes while the first load is still waiting for its frame. It must not queue
  // another one, which the count of before + 1 checks.
  p.pageShown();
  ASSERT_TRUE(runUntil([&] { return p.body() == QStringLiteral("content") && !p.refreshing(); }));
  EXPECT_EQ(requests("/user/invite/fetch"), before + 1);
  // A load starts by marking the page refreshing, at once when its timer fires.
  p.pageShown();
  clock.advance(200ms);
  EXPECT_FALSE(p.refreshing()) << "shown again: no second first load";
  EXPECT_EQ(requests("/user/invite/fetch"), before + 1);
}

TEST_P(InvitePageTest, TenRecordsShowLoadMoreAndAnEmptyNextPageHidesIt) {
  // i % 5 runs through the statuses 1, 2, 3, 4, 0 twice. Ten records fill exactly one page, so
  // Load More is offered although nothing follows.
  for (int i = 1; i <= 10; ++i) panel.addCommission(kAccountEmail, commissionRecord(i, 100, i % 5));
  InvitePageState& p = openPage();
  drive(p.firstLoad());
  ui::CommissionRecordsSection& records = *p.recordsSection();
  EXPECT_EQ(records.rows().size(), 10);
  EXPECT_EQ(records.footer(), QStringLiteral("loadMore"));
  // Record 4 has status 4: grey "Unknown".
  const QVariantMap fourth = records.rows().at(3).toMap();
  EXPECT_EQ(fourth.value(QStringLiteral("status")).toLongLong(), 4);
  EXPECT_EQ(p.statusText(4), QStringLiteral("Unknown"));
  EXPECT_EQ(p.statusColor(4).rgba(), 0xFF9E9E9E);
  EXPECT_EQ(p.amountText(fourth.value(QStringLiteral("amount")).toDouble()),
            QStringLiteral("¥1.00"));

  const std::size_t pages = requests("/user/invite/details");
  records.loadMore();
  records.loadMore();  // a second tap while the page loads finds the progress, not the button
  ASSERT_TRUE(runUntil([&] { return !inviteState().isLoadingRecords; }));
  // Two taps lead to one request, for page 2. Its empty answer leaves the ten rows as they are and
  // takes the button away.
  EXPECT_EQ(requests("/user/invite/details"), pages + 1);
  EXPECT_EQ(panel.log().last("/user/invite/details")->queryValue("current"), "2");
  EXPECT_EQ(records.rows().size(), 10);
  EXPECT_EQ(records.footer(), QStringLiteral("none"));
}

TEST_P(InvitePageTest, NineRecordsShowNoLoadMore) {
  // Nine is one short of a full page, so the list is known to be complete without asking for a
  // second page.
  for (int i = 1; i <= 9; ++i) panel.addCommission(kAccountEmail, commissionRecord(i, 100, 2));
  InvitePageState& p = openPage();
  drive(p.firstLoad());
  EXPECT_EQ(p.recordsSection()->rows().size(), 9);
  EXPECT_EQ(p.recordsSection()->footer(), QStringLiteral("none"));
}

TEST_P(InvitePageTest, CodesCarryTheirLinksAndCopyThem) {
  panel.addInviteCode(kAccountEmail, "C0DE");
  // The address has no scheme and ends in a slash, so the link expected below also shows that the
  // panel's value is put in order the same way as a typed domain.
  panel.setGuestConfig({{"app_url", "site.example/"}});
  InvitePageState& p = openPage();
  drive(p.firstLoad());
  ASSERT_EQ(p.codesBody(), QStringLiteral("cards"));
  EXPECT_EQ(p.codesTitle(), QStringLiteral("Invite Codes (1)"));
  // The site address comes from the panel's public configuration.
  ASSERT_TRUE(waitFor([&] { return !p.siteAddressLoading(); }));
  EXPECT_TRUE(p.linkActionsEnabled());
  EXPECT_EQ(p.linkOf(0), QStringLiteral("https://site.example/#/register?code=C0DE"));

  // The configured invite domain comes first, whatever the lookup says.
  host.domain = QStringLiteral(" https://x.com/ ");
  EXPECT_EQ(p.linkOf(0), QStringLiteral("https://x.com/#/register?code=C0DE"));
  test::ToastCapture toasts;
  p.copyLink(0);
  EXPECT_EQ(host.copies.copied, QStringList{QStringLiteral("https://x.com/#/register?code=C0DE")});
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Copied to clipboard")});

  // The link dialog shows the link; its Copy link copies, toasts and closes.
  p.showLink(0);
  // The dialog is not taken to be open as soon as showLink() returns, so the test waits for the
  // navigator.
  ASSERT_TRUE(waitFor([&] { return host.navigator.open(); }));
  EXPECT_EQ(host.navigator.dialogKind(), QString::fromLatin1(kInviteLinkDialogKind));
  InviteDialogHandle* link = shownHandle();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->link(), QStringLiteral("https://x.com/#/register?code=C0DE"));
  link->copyLink();
  EXPECT_FALSE(host.navigator.open());
  // Both counts include the earlier copyLink(0): one copy and one toast from the page, one of each
  // from the dialog.
  EXPECT_EQ(host.copies.copied.size(), 2);
  EXPECT_EQ(toasts.texts().size(), 2);
}

TEST_P(InvitePageTest, NoCandidateLinksTheBareCode) {
  panel.addInviteCode(kAccountEmail, "BARE");
  // An empty configuration, together with the host's empty domain and panel address, leaves no
  // candidate for a link. The code itself is then shown and copied.
  panel.setGuestConfig(nlohmann::json::object());
  InvitePageState& p = openPage();
  drive(p.firstLoad());
  ASSERT_TRUE(waitFor([&] { return !p.siteAddressLoading(); }));
  EXPECT_EQ(p.linkOf(0), QStringLiteral("BARE"));
  p.copyLink(0);
  EXPECT_EQ(host.copies.copied, QStringList{QStringLiteral("BARE")});
}

TEST_P(InvitePageTest, AnEmptyCodeListAndACodeMadeOnThePage) {
  InvitePageState& p = openPage();
  drive(p.firstLoad());
  EXPECT_EQ(p.codesBody(), QStringLiteral("empty"));
  EXPECT_TRUE(p.canCreateCode());
  // The test asks for no refresh after this, so creating a code has to bring the new one into the
  // list by itself.
  drive(p.createCodeNow());
  EXPECT_EQ(p.codesBody(), QStringLiteral("cards"));
  EXPECT_EQ(p.codesTitle(), QStringLiteral("Invite Codes (1)"));
}

TEST_P(InvitePageTest, TransferRefusesBadAmountsAndSendsCentsOfTheTypedText) {
  setAvailable(2000);
  InvitePageState& p = openPage();
  drive(p.firstLoad());
  test::ToastCapture toasts;
  p.openTransfer();
  ASSERT_TRUE(waitFor([&] { return host.navigator.open(); }));
  EXPECT_EQ(host.navigator.dialogKind(), QString::fromLatin1(kInviteTransferDialogKind));
  InviteDialogHandle* handle = shownHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->amountLine(), QStringLiteral("Max transferable: ¥20.00"));
  auto* dialog = qobject_cast<panel_api::TransferDialogModel*>(handle->dialog());
  ASSERT_NE(dialog, nullptr);

  // The last value is a positive number, but 0.004 is 0.4 of a cent and rounds to 0. The check
  // therefore has to look at the cents, not just at the typed number.
  for (const char* refused : {"abc", "0", "-5", "0.004"}) {
    // Cleared on each pass, so that the comparison sees only the toast of the value being tried.
    toasts.toasts.clear();
    dialog->setAmountText(QString::fromUtf8(refused));
    drive(dialog->submitNow());
    EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Please enter valid transfer amount")})
        << refused;
  }
  EXPECT_EQ(requests("/user/transfer"), 0u);

  toasts.toasts.clear();
  // 12.345 is 1234.5 cents, which rounds up to 1235. Cutting the fraction off would send 1234.
  dialog->setAmountText(QStringLiteral("12.345"));
  // The task is kept and not awaited yet: it stays pending through the success display, which ends
  // only when the test moves its clock on.
  auto submitting = dialog->submitNow();
  ASSERT_TRUE(waitFor([&] { return dialog->succeeded(); }));
  ASSERT_EQ(requests("/user/transfer"), 1u);
  EXPECT_EQ(nlohmann::json::parse(panel.log().last("/user/transfer")->body).at("transfer_amount"),
            1235);
  // 1.5 s of success, then closed; the toast follows the close.
  clock.advance(1500ms);
  test::awaitTask(std::move(submitting));
  EXPECT_FALSE(host.navigator.open());
  ASSERT_TRUE(waitFor([&] { return !toasts.toasts.empty(); }));
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("Transfer success! Transferred ¥12.35 to wallet")});
  // The figures are those after the transfer.
  EXPECT_EQ(p.figureValues().accountBalance, QStringLiteral("¥12.35"));
}

TEST_P(InvitePageTest, WithdrawalSendsTheMethodAsThePanelNamesIt) {
  setAvailable(800);
  InvitePageState& p = openPage();
  drive(p.firstLoad());
  p.openWithdraw();
  ASSERT_TRUE(waitFor([&] { return host.navigator.open(); }));
  InviteDialogHandle* handle = shownHandle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->amountLine(), QStringLiteral("Withdrawable Amount: ¥8.00"));
  auto* sheet = qobject_cast<panel_api::WithdrawSheetModel*>(handle->dialog());
  ASSERT_NE(sheet, nullptr);
  EXPECT_DOUBLE_EQ(sheet->available(), 8.0);
  const QVariantList entries = handle->methodEntries();
  ASSERT_EQ(entries.size(), 3);
  const QVariantMap alipay = entries.at(0).toMap();
  EXPECT_EQ(alipay.value(QStringLiteral("label")).toString(), QStringLiteral("Alipay"));

  // An entry has a label to show and the panel's own name for the method. The sheet is given the
  // name, so "Alipay" on screen goes out as the Chinese text checked below.
  sheet->setSelectedMethod(alipay.value(QStringLiteral("method")).toString());
  // The spaces around the account are deliberate: the panel has to receive it trimmed.
  sheet->setAccountText(QStringLiteral("  me@pay.example "));
  auto submitting = sheet->submitNow();
  ASSERT_TRUE(waitFor([&] { return sheet->succeeded(); }));
  const auto body = nlohmann::json::parse(panel.log().last("/user/ticket/withdraw")->body);
  EXPECT_EQ(body.at("withdraw_method"), "支付宝");
  EXPECT_EQ(body.at("withdraw_account"), "me@pay.example");
  clock.advance(1500ms);
  test::awaitTask(std::move(submitting));
  EXPECT_FALSE(host.navigator.open());
}

TEST_P(InvitePageTest, WithNothingToWithdrawTheDialogSaysSo) {
  InvitePageState& p = openPage();
  drive(p.firstLoad());
  p.openWithdraw();
  ASSERT_TRUE(waitFor([&] { return host.navigator.open(); }));
  auto* sheet = qobject_cast<panel_api::WithdrawSheetModel*>(shownHandle()->dialog());
  ASSERT_NE(sheet, nullptr);
  // The panel was given no commission here. The sheet opens all the same and reports an amount of
  // zero or less, instead of openWithdraw() refusing to show it.
  EXPECT_LE(sheet->available(), 0.0);
  // Cancel closes it; the page stays.
  shownHandle()->cancel();
  EXPECT_FALSE(host.navigator.open());
}

TEST_P(InvitePageTest, TabsAndBack) {
  InvitePageState& p = openPage();
  EXPECT_EQ(p.tabIndex(), 0);
  p.selectTab(1);
  EXPECT_EQ(p.tabIndex(), 1);
  // An index beyond the tabs is ignored and the current tab stays, rather than being clamped to
  // the last one or reset to the first.
  p.selectTab(7);
  EXPECT_EQ(p.tabIndex(), 1);
  // The page does not close itself; it asks the host, once per call.
  p.back();
  EXPECT_EQ(host.closes, 1);
}

// Runs each InvitePageTest case once per panel flavour, with the flavour's name in the test's
// name. The InviteRules tests need no panel and run once.
INSTANTIATE_TEST_SUITE_P(Flavours, InvitePageTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::screens::account
