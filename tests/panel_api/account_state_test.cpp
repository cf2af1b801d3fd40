// The account state's copy rule and predicates, and the notifier's build and listeners: the
// auth-expired events, the import progress and its generation.

#include <gtest/gtest.h>

#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "panel/account_holders.h"
#include "panel/panel_errors.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace vusk::panel_api {
namespace {

// The uuid is derived from the e-mail, so two calls with one address give equal users and two
// addresses give users that differ in both fields.
DomainUser userNamed(const std::string& email) {
  DomainUser u;
  u.email = email;
  u.uuid = "uuid-" + email;
  return u;
}

// The base fills the records and both error fields, so anything a copy drops shows up as a
// difference from it.
TEST(AccountStateCopy, NamedFieldsReplaceAndNoneNeverClearsTheRecords) {
  AccountState base;
  base.isAuthenticated = true;
  base.email = QStringLiteral("ada@example.com");
  base.user = userNamed("ada@example.com");
  base.subscription = DomainSubscription{};
  base.errorMessage = kPartialLogin;
  base.errorDetail = QStringLiteral("step 3");

  // Asked to set the user, e-mail and subscription to none, the copy keeps them.
  AccountState kept = accountStateCopyWith(
      base, {.email = std::nullopt, .user = std::nullopt, .subscription = std::nullopt});
  // Comparing whole states also covers the fields the patch did not name: both error texts have to
  // survive, not just the three records.
  EXPECT_EQ(kept, base);

  // Naming errorMessage without a value clears it; errorDetail, not named, stays.
  AccountState cleared = accountStateCopyWith(base, {.errorMessage = std::nullopt});
  EXPECT_FALSE(cleared.errorMessage);
  EXPECT_EQ(cleared.errorDetail, QStringLiteral("step 3"));

  // One patch mixes new values, an explicit none and unnamed fields. The e-mail is not named and
  // stays ada's although the user becomes bob, so neither field is derived from the other.
  AccountState replaced =
      accountStateCopyWith(base, {.isAuthenticated = false,
                                  .isLoading = true,
                                  .user = userNamed("bob@example.com"),
                                  .errorMessage = QStringLiteral("wrong password"),
                                  .errorDetail = std::nullopt});
  EXPECT_FALSE(replaced.isAuthenticated);
  EXPECT_TRUE(replaced.isLoading);
  EXPECT_EQ(replaced.user->email, "bob@example.com");
  EXPECT_EQ(replaced.errorMessage, QStringLiteral("wrong password"));
  EXPECT_FALSE(replaced.errorDetail);
  EXPECT_EQ(replaced.email, base.email);

  // isInitialized is true in every copy and not part of equality.
  AccountState uninitialised = base;
  uninitialised.isInitialized = false;
  EXPECT_EQ(uninitialised, base);
  // Even an empty patch turns the flag on; it is not carried over from the base.
  EXPECT_TRUE(accountStateCopyWith(uninitialised, {}).isInitialized);
}

// Each refused call differs from the accepted one in a single argument, so every condition is
// shown to matter alone. Another marker or no marker at all fails even with both records present.
TEST(AccountPredicates, PartialLoginNeedsTheMarkerAndBothRecords) {
  EXPECT_TRUE(isPartialLogin(kPartialLogin, true, true));
  EXPECT_FALSE(isPartialLogin(kPartialLogin, true, false));
  EXPECT_FALSE(isPartialLogin(kPartialLogin, false, true));
  EXPECT_FALSE(isPartialLogin(kTokenExpired, true, true));
  EXPECT_FALSE(isPartialLogin(std::nullopt, true, true));
}

// The check answers true when the subscription can not be used. The current time is passed in, so
// the results do not depend on the clock of the machine.
TEST(AccountPredicates, SubscriptionUsability) {
  const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
  auto sub = [](std::int64_t plan, std::optional<std::int64_t> expiresAt, std::int64_t limit,
                std::int64_t used) {
    DomainSubscription s;
    s.planId = plan;
    if (expiresAt) s.expiredAt = QDateTime::fromSecsSinceEpoch(*expiresAt);
    s.transferLimit = limit;
    // Usage is split over both directions, which the check has to add up. Subtracting the half
    // keeps odd totals whole: 99 becomes 49 up and 50 down.
    s.uploadedBytes = used / 2;
    s.downloadedBytes = used - used / 2;
    return std::optional<DomainSubscription>(s);
  };
  // One day (86,400 seconds) after and before now.
  const std::int64_t later = 1'800'086'400, earlier = 1'799'913'600;
  // Having no subscription does not count as unusable. A limit of 0 switches the traffic rule off,
  // so 500 used bytes pass, while with a limit of 100 the edge is inclusive: 100 used is unusable
  // and 99 is not. A missing expiry never counts as expired, but the traffic rule still applies to
  // it.
  struct Case {
    const char* name;
    std::optional<DomainSubscription> s;
    bool unusable;
  } cases[] = {
      {"no subscription", std::nullopt, false},
      {"plan id 0", sub(0, later, 100, 0), true},
      {"plan id below 0", sub(-1, later, 100, 0), true},
      {"expired", sub(2, earlier, 100, 0), true},
      {"transfer limit 0", sub(2, later, 0, 500), false},
      {"no expiry, limit 0", sub(2, std::nullopt, 0, 0), false},
      {"traffic used up", sub(2, later, 100, 100), true},
      {"traffic over the limit", sub(2, std::nullopt, 100, 150), true},
      {"traffic left", sub(2, later, 100, 99), false},
  };
  for (const Case& c : cases) EXPECT_EQ(subscriptionUsabilityCheck(c.s, now), c.unusable) << c.name;
}

// Two non-empty uuids settle the question alone. Otherwise the tokens found in the URLs are
// compared, and if either URL yields none the answer is "not changed".
TEST(AccountPredicates, SubscriptionTokenChanged) {
  const QString a = QStringLiteral("https://p.example/api/v1/client/subscribe?token=aaaa1111");
  const QString b = QStringLiteral("https://p.example/api/v1/client/subscribe?token=bbbb2222");
  // Here the token is the last path segment, 32 hexadecimal digits, instead of a query value. The
  // word "readme" in the same place is not taken for a token.
  const QString hexA = QStringLiteral("https://p.example/s/0123456789abcdef0123456789abcdef");
  const QString noToken = QStringLiteral("https://p.example/s/readme");
  // The first row uses one URL on both sides, so only the uuids can report a change; the second
  // has equal uuids overrule different tokens. An empty uuid is treated like a missing one, which
  // sends the remaining rows to the token comparison.
  struct Case {
    const char* name;
    QString newUrl, newUuid, oldUrl;
    std::optional<QString> oldUuid;
    bool changed;
  } cases[] = {
      {"both uuids, different", a, "u2", a, QStringLiteral("u1"), true},
      {"both uuids, equal, tokens differ", a, "u1", b, QStringLiteral("u1"), false},
      {"empty uuids, tokens differ", a, "", b, QStringLiteral(""), true},
      {"previous uuid none, tokens differ", a, "u2", b, std::nullopt, true},
      {"empty uuids, same token", a, "", a, std::nullopt, false},
      {"one URL empty", a, "", "", std::nullopt, false},
      {"a URL without a token", a, "", noToken, std::nullopt, false},
      {"query token against a path token", a, "", hexA, std::nullopt, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(subscriptionTokenChanged(c.newUrl, c.newUuid, c.oldUrl, c.oldUuid), c.changed)
        << c.name;
}

// The storage as the notifier sees it, counting its reads.
class CountingStorage final : public AccountStorage {
 public:
  explicit CountingStorage(std::shared_ptr<SharedPreferences> prefs) : inner_(std::move(prefs)) {}
  std::optional<QString> readString(const QString& key) override {
    // Counted before the lookup, so a read of a missing key counts as well. Writes and removals
    // are left out.
    ++reads;
    return inner_.readString(key);
  }
  bool writeString(const QString& key, const QString& value) override {
    return inner_.writeString(key, value);
  }
  bool remove(const QString& key) override { return inner_.remove(key); }
  int reads = 0;

 private:
  SharedPrefsStorage inner_;
};

// Takes the notifier's call and does nothing with the session, so a test sees only whether the
// notifier decided to hand an expiry over.
struct CountingExpiry final : TokenExpiryHandler {
  int calls = 0;
  void handleTokenExpired(AccountNotifier&) override { ++calls; }
};

// The notifier is built by the first read of its provider. Overrides such as the stored-token
// answer therefore have to be set between fresh() and that first read.
class NotifierTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    fresh();
  }
  // A new container over a new storage, as at a start.
  void fresh() {
    // The old container goes before its successor is made, so its notifier has stopped listening
    // for auth-expired events when the next one is built.
    container.reset();
    // Each start gets its own directory (support1, support2 and so on), so a record saved by one
    // table row cannot be loaded by the next. The new storage also starts its read count at 0.
    storage = std::make_shared<CountingStorage>(SharedPreferences::load(
        tempPath("support" + std::to_string(++starts) + "/shared_preferences.json")));
    container = std::make_unique<state::Container>();
    container->overrideValue<std::shared_ptr<AccountStorage>>(storageProvider, storage);
    // One handler is shared by all containers of a test, so its call count is not reset by
    // fresh().
    container->overrideValue<std::shared_ptr<TokenExpiryHandler>>(tokenExpiryHandlerProvider,
                                                                  expiry);
    // The import progress without an import service behind it: tests move it by hand.
    container->overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
  }
  void withStoredToken(bool has) { container->overrideValue(hasStoredTokenHolder, has); }
  // Builds the notifier on first use. The reference must not be used after fresh() or a reset of
  // the container.
  AccountNotifier& notifier() { return *container->read(accountProvider).notifier; }
  // Changes a copy and sets it as a whole, so that listeners are told of the move from one status
  // to the next.
  void progress(ImportStatus status) {
    auto& h = container->holder(board::profileImportProvider);
    board::ProfileImportHandle next = h.get();
    next.progress.status = status;
    h.set(next);
  }

  int starts = 0;
  std::shared_ptr<CountingStorage> storage;
  // Created with the fixture object, before SetUp runs, because fresh() already injects it.
  std::shared_ptr<CountingExpiry> expiry = std::make_shared<CountingExpiry>();
  std::unique_ptr<state::Container> container;
};

TEST_F(NotifierTest, BuildStartsFromTheTokenProbeWithoutReadingTheStore) {
  // Both answers need a container of their own, since the probe is consulted while the notifier is
  // being built.
  for (bool hasToken : {false, true}) {
    fresh();
    withStoredToken(hasToken);
    const AccountState s = container->read(accountProvider).state;
    EXPECT_EQ(s.isAuthenticated, hasToken);
    EXPECT_TRUE(s.isInitialized);
    EXPECT_FALSE(s.isLoading);
    // With a stored token the session counts as signed in although no e-mail, user or subscription
    // is known yet; the build leaves loading those to a later step.
    EXPECT_FALSE(s.email || s.errorMessage || s.errorDetail || s.user || s.subscription);
    EXPECT_EQ(storage->reads, 0) << "the build read the account store";
    EXPECT_EQ(&notifier().userStore(), container->read(userStoreProvider).get());
    EXPECT_TRUE(notifier().isLive());
  }
}

// A notifier made by hand has no store until build() runs, and a second build is refused. Being
// built does not make it live: that takes being the instance its holder holds.
TEST_F(NotifierTest, TheStoreIsSetOnceByTheBuild) {
  auto lone = std::make_shared<AccountNotifier>(*container);
  EXPECT_THROW(lone->userStore(), std::logic_error);
  EXPECT_FALSE(lone->isLive());  // not the one its holder holds
  // Declared after the notifier and so destroyed before it: links gathered by the build end while
  // the notifier still exists.
  std::vector<state::Subscription> links;
  state::Ref ref(*container, links, [] {});
  lone->build(ref);
  EXPECT_NO_THROW(lone->userStore());
  EXPECT_THROW(lone->build(ref), std::logic_error);
  state::Container bare;  // no storage injected: the build fails on its first step
  // With the import progress supplied, the missing storage is what stops the build.
  bare.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
  EXPECT_THROW(bare.read(accountProvider), board::StateError);
}

TEST_F(NotifierTest, PublishedCopiesReachTheHolderAndItsListeners) {
  withStoredToken(true);
  std::vector<AccountState> seen;
  auto sub = container->holder(accountProvider)
                 .listen([&seen](const AccountHandle&, const AccountHandle& next) {
                   seen.push_back(next.state);
                 });
  notifier().publish({.isLoading = true});
  notifier().publish({.isLoading = true});  // equal: nobody told
  // Two fields change in one publish, which gives one notification. Three publishes thus leave two
  // entries in the list.
  notifier().publish({.isLoading = false, .errorMessage = kPartialLogin});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].isLoading);
  EXPECT_EQ(seen[1].errorMessage, kPartialLogin);
  EXPECT_EQ(container->read(accountProvider).state, notifier().state());
  AccountState signedOut;
  // A replacement takes the new state as it is, where publish keeps each field that is not named.
  // The sign-in that came from the stored token is gone afterwards.
  notifier().replaceState(signedOut);
  EXPECT_FALSE(container->read(accountProvider).state.isAuthenticated);
}

// The same event is sent in four situations: signed out, signed in during a deferral, signed in
// without one, and after the container is gone. Only the third reaches the handler, and the
// warning is logged along with that call.
TEST_F(NotifierTest, AuthExpiredEventsFollowTheSessionAndTheDeferral) {
  test::LogCapture logs;
  const QString warning = QStringLiteral("SDK 检测到 401/403，token 已失效，自动登出并跳登录页");
  withStoredToken(false);
  notifier();  // built: listening
  board::emitAuthExpired();
  EXPECT_EQ(expiry->calls, 0) << "signed out: nothing to end";
  // An event that arrives while signed out is dropped, not remembered for a later session.
  EXPECT_FALSE(notifier().expiryDuringDeferral);
  EXPECT_EQ(logs.count(warning), 0);

  notifier().publish({.isAuthenticated = true});
  notifier().expiryDeferrals = 1;  // a password change runs
  board::emitAuthExpired();
  EXPECT_EQ(expiry->calls, 0);
  // During a deferral the event is only noted in this flag. Neither the handler nor the log hears
  // of it.
  EXPECT_TRUE(notifier().expiryDuringDeferral);
  EXPECT_EQ(logs.count(warning), 0);

  // Setting the count back to 0 does not replay the noted event. If it did, the handler would have
  // been called twice after the next event, not once.
  notifier().expiryDeferrals = 0;
  board::emitAuthExpired();
  EXPECT_EQ(expiry->calls, 1);
  EXPECT_EQ(logs.count(warning), 1);

  // Gone with its container, the notifier no longer listens.
  container.reset();
  board::emitAuthExpired();
  EXPECT_EQ(expiry->calls, 1);
}

// The fixture's own container is never read here, so its notifier is not built and only the one in
// the bare container can react.
TEST_F(NotifierTest, AnUnwiredExpiryHandlerIsLoggedAndKeepsTheSession) {
  test::LogCapture logs;
  state::Container bare;
  bare.overrideValue<std::shared_ptr<AccountStorage>>(storageProvider, storage);
  bare.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
  bare.overrideValue(hasStoredTokenHolder, true);
  // Read for its effect: this builds the notifier and starts its listening, and the result is not
  // needed.
  bare.read(accountProvider);
  board::emitAuthExpired();
  EXPECT_TRUE(logs.contains(QStringLiteral("token expiry handling is not wired")));
  EXPECT_TRUE(bare.read(accountProvider).state.isAuthenticated);
}

// The session generation is noted when an import begins, that is on the move to downloading from
// the initial status or from failed. Later steps leave the note alone, so comparing it with the
// current generation tells whether the session ended meanwhile: here 0 noted against 1 current.
TEST_F(NotifierTest, AnImportStartRecordsTheSessionGeneration) {
  withStoredToken(true);
  AccountNotifier& n = notifier();
  // Before the first import there is no value at all, which differs from a noted generation of 0.
  EXPECT_FALSE(n.importStartGeneration());
  progress(ImportStatus::downloading);
  EXPECT_EQ(n.importStartGeneration(), 0u);
  n.bumpSessionGeneration();  // a session end during the import
  progress(ImportStatus::validating);
  EXPECT_EQ(n.importStartGeneration(), 0u) << "a step of the same import";
  progress(ImportStatus::failed);
  EXPECT_EQ(n.importStartGeneration(), 0u);
  progress(ImportStatus::downloading);
  EXPECT_EQ(n.importStartGeneration(), 1u) << "a new import after the failure";
}

// The usage figures of the current profile's header, as the import stored them.
void useProfileWithHeader(state::Container& c, std::optional<SubscriptionInfo> info) {
  updateAppConfig(c, [&](const Config& current) {
    Config next = current;
    Profile p;
    p.id = "1700000000000";
    p.url = "https://p.example/api/v1/client/subscribe?token=aaaa1111";
    p.subscriptionInfo = info;
    next.profiles = {p};
    // The profile has to be both in the list and named as current, or its header figures would not
    // be those of the current profile.
    next.currentProfileId = p.id;
    return next;
  });
}

// A fill needs a signed-in session, an unchanged generation, a header with traffic figures and no
// limit from the panel. Each refused row breaks one of these.
TEST_F(NotifierTest, HeaderUsageFillsOnlyASubscriptionWithoutALimit) {
  const SubscriptionInfo header{
      .upload = 100, .download = 200, .total = 5000, .expire = 1'900'000'000};
  const QDateTime panelExpiry = QDateTime::fromSecsSinceEpoch(1'950'000'000);
  auto panelSub = [&](std::int64_t limit, bool withExpiry) {
    DomainSubscription s;
    s.subscribeUrl = "https://p.example/api/v1/client/subscribe?token=aaaa1111";
    s.email = "ada@example.com";
    s.planId = 2;
    s.transferLimit = limit;
    if (withExpiry) s.expiredAt = panelExpiry;
    return std::optional<DomainSubscription>(s);
  };
  // The row with only an expiry in its header shows that a date without traffic figures is not
  // enough. The panel's expiry, where there is one, wins over the header's: 1'950'000'000 stays
  // and 1'900'000'000 is ignored.
  struct Case {
    const char* name;
    bool signedIn;
    bool generationMoved;
    std::optional<SubscriptionInfo> info;
    std::optional<DomainSubscription> held;  // in the subscription holder
    bool filled;
    std::optional<QDateTime> expiry;  // of the filled subscription
  } cases[] = {
      {"no limit: filled, the header's expiry", true, false, header, panelSub(0, false), true,
       QDateTime::fromSecsSinceEpoch(header.expire)},
      {"no limit: filled, the panel's expiry kept", true, false, header, panelSub(0, true), true,
       panelExpiry},
      {"no subscription: made from the profile", true, false, header, std::nullopt, true,
       QDateTime::fromSecsSinceEpoch(header.expire)},
      {"the panel gives a limit", true, false, header, panelSub(1, false), false, {}},
      {"signed out", false, false, header, panelSub(0, false), false, {}},
      {"the session moved on", true, true, header, panelSub(0, false), false, {}},
      {"no header figures",
       true,
       false,
       SubscriptionInfo{.expire = 1'900'000'000},
       panelSub(0, false),
       false,
       {}},
      {"no header", true, false, std::nullopt, panelSub(0, false), false, {}},
  };
  for (const Case& c : cases) {
    fresh();
    withStoredToken(c.signedIn);
    // The row without a subscription has no panel record to give an e-mail, yet the filled one is
    // expected to carry this address.
    notifier().publish({.email = QStringLiteral("ada@example.com")});
    useProfileWithHeader(*container, c.info);
    // The panel's record is placed in the holder only, not in the account state. A row that is not
    // filled must therefore end with no subscription in the state and the holder untouched.
    container->holder(board::domainSubscriptionProvider).set(c.held);
    auto held = container->read(accountProvider).notifier;
    // Taken before the possible bump, as the caller's view of the session. In the moved row the
    // task gets the old number while the notifier is already one ahead, and it must change
    // nothing.
    const std::uint64_t generation = held->sessionGeneration();
    if (c.generationMoved) held->bumpSessionGeneration();
    test::awaitTask(fillUsageFromResponseHeader(held, generation));

    const auto published = held->state().subscription;
    const auto saved = test::awaitTask(held->userStore().loadCachedDomainSubscription()).value();
    if (!c.filled) {
      EXPECT_FALSE(published) << c.name;
      EXPECT_EQ(container->read(board::domainSubscriptionProvider), c.held) << c.name;
      EXPECT_FALSE(saved) << c.name;
      continue;
    }
    // Stops the test here, because the lines below dereference the value.
    ASSERT_TRUE(published) << c.name;
    EXPECT_EQ(published->transferLimit, 5000) << c.name;
    EXPECT_EQ(published->uploadedBytes, 100) << c.name;
    EXPECT_EQ(published->downloadedBytes, 200) << c.name;
    EXPECT_EQ(published->expiredAt, c.expiry) << c.name;
    EXPECT_EQ(published->subscribeUrl, "https://p.example/api/v1/client/subscribe?token=aaaa1111");
    EXPECT_EQ(published->email, "ada@example.com") << c.name;
    // A fill has to land in three places with the same content: the account state, the
    // subscription holder and the saved record.
    EXPECT_EQ(container->read(board::domainSubscriptionProvider), published) << c.name;
    EXPECT_EQ(saved, published) << c.name;
  }
}

}  // namespace
}  // namespace vusk::panel_api
