// The signed-in devices page's session rules: the device tag, the user-agent label, the masked
// IP, the online and stale tests and the marking of this device, also over sessions as the
// panel readers build them.

#include <gtest/gtest.h>

#include "panel_api/client/panel_readers.h"
#include "screens/account/devices/session_rules.h"
#include "support/test_language.h"

namespace vusk::screens::account {
namespace {

using std::nullopt;
using std::optional;

// Wraps a UTF-8 literal in a filled optional, so one table column can hold an expected text or
// nullopt and be compared with the rule's result directly.
optional<QString> qs(const char* s) { return QString::fromUtf8(s); }

// Only the id is required. What a test leaves out stays nullopt, which the rules treat as "not
// known": an absent isCurrent is undecided, not false. The address has no parameter here; a test
// that needs one sets s.ip on the result.
DeviceSession session(const char* id, optional<std::string> ua = nullopt,
                      optional<bool> current = nullopt, optional<QDateTime> lastSeen = nullopt,
                      optional<QDateTime> loginAt = nullopt) {
  DeviceSession s;
  s.id = id;
  s.userAgent = std::move(ua);
  s.isCurrent = current;
  s.lastSeenAt = std::move(lastSeen);
  s.loginAt = std::move(loginAt);
  return s;
}

// A time on one fixed day, so no result depends on when the tests run.
QDateTime at(int h, int m = 0) { return QDateTime(QDate(2026, 5, 1), QTime(h, m)); }

// Reduces a list to its ids, so that membership and order are compared in one expectation.
std::vector<std::string> ids(const std::vector<DeviceSession>& list) {
  std::vector<std::string> out;
  for (const auto& s : list) out.push_back(s.id);
  return out;
}

// The tag counts only in a closing parenthesis at the end of the text, with trailing blanks
// allowed, and id= must be a part of its own: "xid=" finds nothing, nor do upper-case digits. Ten
// digits are cut to the first eight, so 1a2b3c4d5e gives 1a2b3c4d. The system may stand before or
// after the app name: "MyPC; windows 11" and "Linux; Ubuntu 22.04" both yield the right pair.
TEST(DeviceTag, ReadsTheTrailingTagOnly) {
  struct Case {
    const char* ua;
    // A nullopt id means that no tag is expected at all; app and os are then not looked at.
    optional<QString> id, app, os;
  } cases[] = {
      {"App/2.1 (Windows 10 Pro; id=1a2b3c4d)", qs("1a2b3c4d"), nullopt, qs("Windows 10 Pro")},
      {"(MyPC; windows 11; id=00ff00ff)", qs("00ff00ff"), qs("MyPC"), qs("windows 11")},
      {"(Linux; Ubuntu 22.04; id=deadbeef)", qs("deadbeef"), qs("Ubuntu 22.04"), qs("Linux")},
      {"x (id=1a2b3c4d5e)  ", qs("1a2b3c4d"), nullopt, nullopt},
      {"(Windows 10; id=1A2B3C4D)", nullopt, nullopt, nullopt},
      {"(Windows 10; xid=1a2b3c4d)", nullopt, nullopt, nullopt},
      {"(id=1a2b3c4d) trailing", nullopt, nullopt, nullopt},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64)", nullopt, nullopt, nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ua);
    const auto tag = parseDeviceTag(QString::fromUtf8(c.ua));
    // An assertion and not an expectation, because the lines below dereference both sides. A row
    // that fails here ends the test, so the later rows don't run.
    ASSERT_EQ(tag.has_value(), c.id.has_value());
    if (!tag) continue;
    EXPECT_EQ(tag->id, *c.id);
    EXPECT_EQ(tag->app, c.app);
    EXPECT_EQ(tag->os, c.os);
  }
}

// The rows fix the order of the checks. Edge's text also names Chrome and Safari, so Edge has to
// win over both, and Chrome over Safari. The iPhone text contains "Mac OS X" and must still give
// iOS. "Biosphere" has the letters "ios" inside a word and must not match, so it is shown as it
// came.
TEST(DeviceLabel, NamesTheTagTheBrowserOrCutsTheText) {
  // Twenty characters over the limit: the label is the first 40 and an ellipsis, 41 characters in
  // all.
  const QString sixty(60, u'x');
  struct Case {
    QString ua;
    QString label;
  } cases[] = {
      {"TolviClient/v1.2 (Windows 11 Pro; id=1a2b3c4d)", "Windows 11 Pro"},
      {"Other (Vusk; Windows 10; id=0badf00d)", QString::fromUtf8("Vusk · Windows 10")},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36",
       QString::fromUtf8("Windows · Chrome")},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0",
       QString::fromUtf8("Windows · Edge")},
      {"Mozilla/5.0 (X11; Linux x86_64) Chromium/119 Chrome/119 Safari/537.36",
       QString::fromUtf8("Linux · Safari")},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) Safari/604.1",
       QString::fromUtf8("iOS · Safari")},
      {"Telegram-iOS/10.1", QString::fromUtf8("iOS · Telegram")},
      {"Biosphere/1.0", "Biosphere/1.0"},
      {"TolviClient/v0.1.0", "App"},
      {"Android 14; okhttp", "Android"},
      {sixty, QString(40, u'x') + QChar(0x2026)},
  };
  for (const Case& c : cases) EXPECT_EQ(describeUserAgent(c.ua), c.label) << c.ua.toStdString();
}

// A user agent of blanks counts as none, and " Firefox/1 " is trimmed before it is labelled. With
// nothing to describe, the second argument picks the fallback: true gives a general text, false
// the session's id.
TEST(DeviceLabel, RowTitleWithoutAUserAgentDependsOnTheFlavour) {
  test::useTestLanguage("en");
  EXPECT_EQ(sessionRowTitle(session("7", std::string("  ")), true), "Unknown device");
  EXPECT_EQ(sessionRowTitle(session("7"), false), "Session #7");
  EXPECT_EQ(sessionRowTitle(session("7", std::string(" Firefox/1 ")), false), "Firefox");
  test::resetTestLanguage();
}

// An IPv4 address keeps two of its four numbers and an IPv6 address its first two non-empty
// groups, after brackets and zone are dropped: [fe80::1%eth0] gives fe80:1:*. When no group is
// left, or one isn't hexadecimal, only the star remains. Each address in a comma list is masked by
// itself, and a plain word passes unchanged.
TEST(DeviceIp, MasksBothFamilies) {
  struct Case {
    optional<std::string> ip;
    optional<QString> shown;
  } cases[] = {
      {nullopt, nullopt},
      {std::string("   "), nullopt},
      {std::string("203.0.113.45"), qs("203.0.*.*")},
      {std::string("10.1.2.3, 192.168.7.9"), qs("10.1.*.*, 192.168.*.*")},
      {std::string("2001:db8::1"), qs("2001:db8:*")},
      {std::string("[fe80::1%eth0]"), qs("fe80:1:*")},
      {std::string("::"), qs("*")},
      {std::string("fe80::zz"), qs("*")},
      {std::string("unknown"), qs("unknown")},
  };
  for (const Case& c : cases) EXPECT_EQ(maskIpAddress(c.ip), c.shown) << c.ip.value_or("<none>");
}

// The online window includes both ends: 600 seconds ago and this very moment count, 601 seconds
// ago and 5 seconds ahead don't. A sign-in time alone never makes a session online, although it
// does count for staleness further down.
TEST(DeviceTimes, OnlineForTenMinutesAndStaleAfterThirtyDays) {
  const QDateTime now = at(12);
  EXPECT_TRUE(isSessionOnline(session("a", nullopt, false, now.addSecs(-600)), now));
  EXPECT_FALSE(isSessionOnline(session("a", nullopt, false, now.addSecs(-601)), now));
  EXPECT_TRUE(isSessionOnline(session("a", nullopt, false, now), now));
  EXPECT_FALSE(isSessionOnline(session("a", nullopt, false, now.addSecs(5)), now));
  EXPECT_FALSE(isSessionOnline(session("a", nullopt, false, nullopt, now), now));

  // One minute beyond the thirty days, so these entries are over the limit while the one of 29
  // days is under it.
  const QDateTime old = now.addDays(-30).addSecs(-60);
  // "me" is as old as "old" but is this device, so it stays among the recent ones. "noTime" stays
  // as well: an unknown age is not taken for a stale one. "oldLogin" has no last use and is judged
  // by its sign-in.
  const std::vector<DeviceSession> list{
      session("me", nullopt, true, old), session("old", nullopt, false, old),
      session("oldLogin", nullopt, false, nullopt, old), session("noTime", nullopt, false),
      session("fresh", nullopt, false, now.addDays(-29))};
  const SplitSessions split = splitStaleSessions(list, now);
  EXPECT_EQ(ids(split.recent), (std::vector<std::string>{"me", "noTime", "fresh"}));
  EXPECT_EQ(ids(split.stale), (std::vector<std::string>{"old", "oldLogin"}));
}

// Each known value gives one line, with the address masked as on its own. A session that has none
// of the three gives an empty list and not blank lines.
TEST(DeviceDetails, IpAndBothTimesInOrder) {
  test::useTestLanguage("en");
  DeviceSession s = session("a", nullopt, false, at(9, 5), at(8, 0));
  s.ip = "198.51.100.7";
  EXPECT_EQ(sessionDetailLines(s), (QStringList{"198.51.*.*", "Last active: 2026-05-01 09:05",
                                                "Signed in: 2026-05-01 08:00"}));
  EXPECT_TRUE(sessionDetailLines(session("b")).isEmpty());
  test::resetTestLanguage();
}

// Must stay the same eight characters as the id inside kTagged, since the tests below rely on the
// two matching.
constexpr const char* kMe = "1a2b3c4d";
const std::string kTagged = "TolviClient/v1 (Windows 11; id=1a2b3c4d)";

// "ten" and "eleven" both carry the id; the later use wins and moves to the front, and the others
// keep their order. The losing match is set to false like the untagged one, so no flag is left
// unknown and signing out the others is allowed.
TEST(MarkThisDevice, LatestTaggedUndecidedSessionComesFirst) {
  const auto marked = markCurrentDeviceSession(
      {session("plain", std::string("Firefox/1")), session("ten", kTagged, nullopt, at(10)),
       session("eleven", kTagged, nullopt, at(11))},
      kMe);
  EXPECT_EQ(ids(marked), (std::vector<std::string>{"eleven", "plain", "ten"}));
  EXPECT_EQ(marked[0].isCurrent, optional<bool>(true));
  EXPECT_EQ(marked[1].isCurrent, optional<bool>(false));
  EXPECT_EQ(marked[2].isCurrent, optional<bool>(false));
  EXPECT_TRUE(canSignOutOtherDevices(marked));
  EXPECT_FALSE(hasUnidentifiedSessions(marked));
}

// With equal times the earlier entry in the list is kept. A session without a last use is ranked
// by its sign-in, so 09:00 beats a session that has no time at all.
TEST(MarkThisDevice, TieGoesToTheFirstAndSignInTimeStandsInForLastUse) {
  const auto tie = markCurrentDeviceSession(
      {session("a", kTagged, nullopt, at(10)), session("b", kTagged, nullopt, at(10))}, kMe);
  EXPECT_EQ(ids(tie), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(tie[0].isCurrent, optional<bool>(true));

  const auto byLogin = markCurrentDeviceSession(
      {session("noTime", kTagged), session("login", kTagged, nullopt, nullopt, at(9))}, kMe);
  EXPECT_EQ(ids(byLogin), (std::vector<std::string>{"login", "noTime"}));
}

TEST(MarkThisDevice, DecidedUntaggedAndMixedLists) {
  // Every flag known (as the v2board family sends): unchanged even though a tag matches.
  const std::vector<DeviceSession> decided{session("x", std::string("Firefox/1"), false),
                                           session("me", kTagged, false, at(11)),
                                           session("cur", std::nullopt, true)};
  // "cur" is current but stays third: a list that is already decided is not reordered either.
  const auto same = markCurrentDeviceSession(decided, kMe);
  EXPECT_EQ(ids(same), ids(decided));
  EXPECT_EQ(same[1].isCurrent, optional<bool>(false));

  // No undecided session carries this install id: nothing is settled.
  const std::vector<DeviceSession> foreign{session("a", std::string("(Linux; id=00000000)")),
                                           session("b")};
  const auto untouched = markCurrentDeviceSession(foreign, kMe);
  // The flags stay unknown instead of turning false, which is what makes the list count as
  // unidentified and blocks signing out the others.
  EXPECT_FALSE(untouched[0].isCurrent.has_value());
  EXPECT_FALSE(untouched[1].isCurrent.has_value());
  EXPECT_TRUE(hasUnidentifiedSessions(untouched));
  EXPECT_FALSE(canSignOutOtherDevices(untouched));

  // Mixed: the decided sessions keep their flags, the undecided ones are settled.
  const auto mixed =
      markCurrentDeviceSession({session("known", std::string("Firefox/1"), false), session("plain"),
                                session("me", kTagged, nullopt, at(10))},
                               kMe);
  EXPECT_EQ(ids(mixed), (std::vector<std::string>{"me", "known", "plain"}));
  EXPECT_EQ(mixed[0].isCurrent, optional<bool>(true));
  EXPECT_EQ(mixed[1].isCurrent, optional<bool>(false));
  EXPECT_EQ(mixed[2].isCurrent, optional<bool>(false));

  EXPECT_TRUE(markCurrentDeviceSession({}, kMe).empty());
  EXPECT_FALSE(canSignOutOtherDevices({}));
  EXPECT_FALSE(hasUnidentifiedSessions({}));
}

// Runs the rules on what the reader makes of a token name: its parts between the bars become the
// address and the user agent. Session 32 was used later than 31 but carries no tag, so 31 is still
// this device. "plain token" has no bars and yields no user agent, hence the title by number.
TEST(MarkThisDevice, OverTheXboardReadersList) {
  const Json data = Json::array(
      {{{"id", 31}, {"name", "vuskdev1|203.0.113.9|" + kTagged}, {"last_used_at", 1777600000}},
       {{"id", 32}, {"name", "vuskdev1|2001:db8::5|Firefox/120"}, {"last_used_at", 1777700000}},
       {{"id", 33}, {"name", "plain token"}, {"created_at", 1777500000}}});
  const auto read = panel_api::deviceList(data);
  ASSERT_EQ(read.size(), 3u);
  const auto marked = markCurrentDeviceSession(read, kMe);
  EXPECT_EQ(ids(marked), (std::vector<std::string>{"31", "32", "33"}));
  EXPECT_EQ(marked[0].isCurrent, optional<bool>(true));
  EXPECT_EQ(sessionRowTitle(marked[0], false), "Windows 11");
  EXPECT_EQ(maskIpAddress(marked[1].ip), qs("2001:db8:*"));
  EXPECT_EQ(sessionRowTitle(marked[2], false), "Session #33");
  EXPECT_TRUE(canSignOutOtherDevices(marked));
}

}  // namespace
}  // namespace vusk::screens::account
