// Exact texts of the generated getters in each language, for the cases the product names.
#include "l10n_test_support.h"

namespace vusk {
namespace {

using test::L10nFixture;

// One language with the full texts expected for the arguments noted beside the fields. The texts
// are UTF-8 bytes and are decoded before they are compared.
struct LanguageCase {
  const char* locale;
  const char* mixedPortFallback;       // (7890, 7891)
  const char* recentPendingOrderBody;  // (5, "12.00")
};

// WithParamInterface is used because L10nFixture already derives from testing::Test; TestWithParam
// would bring in a second Test base.
class GettersPerLanguage : public L10nFixture,
                           public ::testing::WithParamInterface<LanguageCase> {};

// The first getter takes two integers, the second an integer and a text, so the amount keeps its
// zeros: "12.00" comes out as ¥12.00.
TEST_P(GettersPerLanguage, TwoArgumentTemplates) {
  const auto& c = GetParam();
  const auto m = load(QString::fromUtf8(c.locale));
  EXPECT_EQ(m->mixedPortFallback(7890, 7891), QString::fromUtf8(c.mixedPortFallback));
  EXPECT_EQ(m->recentPendingOrderBody(5, "12.00"), QString::fromUtf8(c.recentPendingOrderBody));
  // Each port appears exactly twice.
  const QString text = m->mixedPortFallback(7890, 7891);
  // In English, 7890 stands in the busy-port sentence and again in the hint about apps set by
  // hand, and 7891 likewise. A translation that drops one of them fails here.
  EXPECT_EQ(text.count(QStringLiteral("7890")), 2);
  EXPECT_EQ(text.count(QStringLiteral("7891")), 2);
}

// The lambda makes the locale the suffix of the test's name. gtest allows letters, digits and
// underscores there, so "zh_CN" fits and "zh-CN" would not.
INSTANTIATE_TEST_SUITE_P(
    Table, GettersPerLanguage,
    ::testing::Values(
        LanguageCase{"en",
                     "Proxy port 7890 is in use by another program. Using 7891 this time (apps set "
                     "to 7890 manually need 7891).",
                     "You placed an order of ¥12.00 5 min ago and the panel has not received the "
                     "payment yet.\n\nIf you already paid, wait for it to arrive (usually a few "
                     "minutes) and do not cancel — a cancelled order cannot be activated by that "
                     "payment.\n\nOnly cancel it and place a new order if you did not pay."},
        LanguageCase{
            "zh_CN",
            "代理端口 7890 被其他程序占用，本次改用 7891（手动填了 7890 的软件要改成 7891）",
            "你在 5 分钟前下过一笔 ¥12.00 的订单，面板还没收到付款。\n\n如果已经付过款，"
            "请等它到账（通常几分钟），不要取消——取消后这笔付款将无法自动开通。\n\n确认没有"
            "付款，再取消它并重新下单。"},
        LanguageCase{"ru",
                     "Порт прокси 7890 занят другой программой. Сейчас используется 7891 "
                     "(приложениям, где вручную указан 7890, нужен 7891).",
                     "5 мин назад вы оформили заказ на ¥12.00, оплата ещё не поступила.\n\nЕсли "
                     "вы уже оплатили, дождитесь зачисления (обычно несколько минут) и не "
                     "отменяйте — отменённый заказ этой оплатой не активируется.\n\nОтменяйте и "
                     "оформляйте заново, только если не платили."},
        LanguageCase{"ja",
                     "プロキシポート 7890 は他のプログラムが使用中のため、今回は 7891 を使用します"
                     "（7890 を手動設定したアプリは 7891 に変更してください）。",
                     "5 分前に ¥12.00 の注文があり、まだ入金が確認されていません。\n\n支払い済みの"
                     "場合は反映を待ってください(通常数分)。キャンセルするとその支払いでは自動開通"
                     "できなくなります。\n\n支払っていない場合のみ、キャンセルして再注文してくださ"
                     "い。"}),
    [](const auto& info) { return std::string(info.param.locale); });

TEST_F(L10nFixture, RussianTexts) {
  const auto m = load(QStringLiteral("ru"));
  // There is no choice of plural form: 1 and 21 get the same noun as other counts would. Adding
  // plural rules means changing these two lines.
  EXPECT_EQ(m->selectedCountTitle(1), QStringLiteral("Выбрано 1 элементов"));
  EXPECT_EQ(m->selectedCountTitle(21), QStringLiteral("Выбрано 21 элементов"));
  EXPECT_EQ(m->trayConnectivityResult(35), QStringLiteral("Проверка соединения: 35 мс"));
  // The Russian text is the bare number, where the Japanese one adds a counter: "3 台".
  EXPECT_EQ(m->mineOnlineDevicesCount(3), QStringLiteral("3"));
  EXPECT_EQ(m->mineOnlineDevicesCountLimit(2, 5), QStringLiteral("2 / 5"));
  EXPECT_TRUE(m->recentPendingOrderBody(12, "30").startsWith(
      QStringLiteral("12 мин назад вы оформили заказ на ¥30")));
  // Two blank lines make three paragraphs.
  EXPECT_EQ(m->recentPendingOrderBody(12, "30").count(QStringLiteral("\n\n")), 2);
  // The leading space belongs to the text, a fragment meant to follow something else. Trimming the
  // translation would fail here.
  EXPECT_EQ(m->ago(), QStringLiteral(" назад"));
  // Two keys share one wording in Russian. In Japanese they differ, as the next test shows, so
  // they cannot be merged into one key.
  EXPECT_EQ(m->mineTrafficResetIn(4), m->trafficResetInDays(4));
  EXPECT_EQ(m->unlockReasonHttpStatus(403), QStringLiteral("HTTP 403"));
  const QString port = m->mixedPortFallback(7890, 7891);
  // Compares the first place of each port: the busy one is named before its replacement.
  EXPECT_LT(port.indexOf(QStringLiteral("7890")), port.indexOf(QStringLiteral("7891")));
}

// The spacing around numbers is part of the expected texts and differs by message: minutesAgo
// gives "3分前" without a space, while recentPendingOrderBody begins "12 分前に" with one.
TEST_F(L10nFixture, JapaneseTexts) {
  const auto m = load(QStringLiteral("ja"));
  EXPECT_EQ(m->minutesAgo(3), QStringLiteral("3分前"));
  EXPECT_EQ(m->trayConnectivityResult(35), QStringLiteral("接続テスト：35 ms"));
  EXPECT_EQ(m->mineOnlineDevicesCount(3), QStringLiteral("3 台"));
  EXPECT_EQ(m->mineOnlineDevicesCountLimit(2, 5), QStringLiteral("2 / 5 台"));
  EXPECT_TRUE(
      m->recentPendingOrderBody(12, "30").startsWith(QStringLiteral("12 分前に ¥30 の注文があり")));
  EXPECT_EQ(m->recentPendingOrderBody(12, "30").count(QStringLiteral("\n\n")), 2);
  EXPECT_EQ(m->mineTrafficResetIn(5), QStringLiteral("使用量は5日後にリセットされます"));
  EXPECT_EQ(m->trafficResetInDays(5), QStringLiteral("使用済み通信量は 5 日後にリセット"));
  EXPECT_EQ(m->ago(), QStringLiteral("前"));
  EXPECT_EQ(m->entries(), QStringLiteral(" エントリ"));
  EXPECT_EQ(m->unlockReasonHttpStatus(403), QStringLiteral("HTTP 403"));
  // byName turns a locale's name into the language's own name. The English test has the other
  // case, where "Default" comes back unchanged.
  EXPECT_EQ(m->byName(QStringLiteral("ja")), QStringLiteral("日本語"));
  const QString body = m->recentPendingOrderBody(5, "12.00");
  EXPECT_TRUE(body.startsWith(QStringLiteral("5 分前に ¥12.00 の注文があり")));
}

// Loads with no configured language, so these Chinese expectations also pin which language is used
// then.
TEST_F(L10nFixture, SimplifiedChineseTexts) {
  const auto m = loadMessagesForConfig(std::nullopt);
  EXPECT_EQ(m->trayConnectivityResult(35), QStringLiteral("连通性测试：35 ms"));
  EXPECT_EQ(m->daysAgo(2), QStringLiteral("2天前"));
  EXPECT_EQ(m->devicesCount(2), QStringLiteral("2 台设备"));
  EXPECT_EQ(m->nodeCountLabel(12), QStringLiteral("12 个节点"));
  EXPECT_EQ(m->fallback(), QStringLiteral("Fallback"));
  // Four separate keys share the wording 关闭. Each getter is checked by itself, so changing the
  // text of one of them does not go unnoticed.
  EXPECT_EQ(m->close(), QStringLiteral("关闭"));
  EXPECT_EQ(m->off(), QStringLiteral("关闭"));
  EXPECT_EQ(m->liquidGlassOff(), QStringLiteral("关闭"));
  EXPECT_EQ(m->privateDnsOff(), QStringLiteral("关闭"));
  EXPECT_EQ(m->accessControl(), QStringLiteral("哪些应用走 VPN"));
  EXPECT_EQ(m->appAccessControl(), QStringLiteral("哪些应用走 VPN"));
  EXPECT_EQ(m->slTransportUnsupported("quic"), QStringLiteral("不支持的传输类型 \"quic\""));
  // The line break comes from the template and follows the argument directly, so the detail passed
  // in should not end with one of its own.
  EXPECT_EQ(m->upgradeFailedDetail("boom"), QStringLiteral("升级失败: boom\n请联系客服"));
}

TEST_F(L10nFixture, EnglishFixedArgumentsAndFragments) {
  const auto m = load(QStringLiteral("en"));
  EXPECT_EQ(m->loginToContinueAccount("Tolvi"),
            QStringLiteral("Log in to your Tolvi account to continue"));
  EXPECT_EQ(m->networkDiagReportTitle("Tolvi"),
            QStringLiteral("=== Tolvi Network Diagnostic Report ==="));
  EXPECT_EQ(m->fakeIpExcludeFull(200), QStringLiteral("At most 200 entries"));
  EXPECT_EQ(m->mineOnlineDevicesCountLimit(3, 5), QStringLiteral("3 / 5"));
  // The trailing space in these labels separates them from the value that follows, so it is part
  // of the exact comparison.
  EXPECT_EQ(m->domainLabel(), QStringLiteral("Domain: "));
  EXPECT_EQ(m->noAccountYet(), QStringLiteral("No account yet? "));
  EXPECT_EQ(m->orderNumberLabel(), QStringLiteral("Order No.: "));
  EXPECT_EQ(m->timeLabel(), QStringLiteral("Time: "));
  EXPECT_EQ(m->trayConnectedTo("Tokyo 01"), QStringLiteral("Connected: Tokyo 01"));
  EXPECT_EQ(m->vipDiscountRow(15), QStringLiteral("VIP discount (15%)"));
  EXPECT_EQ(m->transferSuccessMsg("8.50"),
            QStringLiteral("Transfer success! Transferred ¥8.50 to wallet"));
  EXPECT_EQ(m->dnsUpstreamLocalOverride(),
            QStringLiteral("\"Use local DNS\" is on and takes precedence"));
  EXPECT_TRUE(
      m->mineResetSubscriptionConfirmBody().endsWith(QStringLiteral("use \"Signed-in devices\".")));
  // The hint quotes the wording of addYourNode. Changing that text means changing the hint with
  // it.
  EXPECT_TRUE(m->noCustomNodesHint().contains(m->addYourNode()));
  // The size counts UTF-16 units, line breaks included. An edit that alters the length of this
  // long text needs a new number here.
  EXPECT_EQ(m->netCheckHelp().size(), 583);
  EXPECT_EQ(m->byName(QStringLiteral("Default")), QStringLiteral("Default"));
}

}  // namespace
}  // namespace vusk

namespace vusk {
namespace {

// byKey must give the same text as the getter. The key is "delete", but its getter is delete_,
// since delete is a reserved word in C++. A key that does not exist comes back as its own name,
// not as an empty text.
TEST_F(L10nFixture, ByKeyCallsTheGetterOfTheKey) {
  const auto m = load(QStringLiteral("zh_CN"));
  EXPECT_EQ(m->byKey(u"trayConnectivityResult", {QStringLiteral("35")}),
            m->trayConnectivityResult(35));
  EXPECT_EQ(m->byKey(u"delete"), m->delete_());
  EXPECT_EQ(m->byKey(u"rule"), QStringLiteral("规则"));
  EXPECT_EQ(m->byKey(u"notAKey"), QStringLiteral("notAKey"));
  // The result of this second load is dropped. The accessor m, loaded before it, must still answer
  // by key as its own getter does, with "1" and "2" as text matching the integers 1 and 2.
  load(QStringLiteral("fr"));
  EXPECT_EQ(m->byKey(u"mixedPortFallback", {QStringLiteral("1"), QStringLiteral("2")}),
            m->mixedPortFallback(1, 2));
}

}  // namespace
}  // namespace vusk
