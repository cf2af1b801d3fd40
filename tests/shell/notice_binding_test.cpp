// The shell's notice binding: the automatic pop-up, the banner's tap and the announcements
// button all open the one notice pop-up with a model built from their content (the footer only
// for the automatic one), "I Understand" records through the session's notices, and after the
// binding has gone no model is built any more.

#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/user_centre/notices.h"
#include "screens/support/notices/notice_feed.h"
#include "screens/support/notices/notice_popup.h"
#include "shell/app/application_state.h"
#include "shell/composition/notice_binding.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {
namespace {

// Pushes three differently built dialog contents through one navigator and inspects the model that
// the binding places in the shown dialog's properties. The fixture's constructor sets up the
// preferences store, the notifier and the container override before a test makes its binding. Each
// dialog is closed and its task awaited before the next is pushed, and the binding is destroyed
// before the last one.
DomainNotice notice(std::int64_t id) {
  DomainNotice n;
  n.id = id;
  n.title = "Notice " + std::to_string(id);
  n.content = "<p>Body</p>";
  n.isVisible = true;
  return n;
}

class NoticeBindingTest : public test::TempDirFixture {
 protected:
  NoticeBindingTest() {
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    notifier = std::make_shared<panel_api::NoticesNotifier>(container, clock, prefs.get(), 1);
    container.overrideValue(panel_api::noticesNotifierProvider, notifier);
  }
  screens::support::NoticePopupModel* shownModel() {
    // Null when the property is absent or holds another type: an invalid QVariant converts to a
    // null QObject pointer, and qobject_cast passes null on. The last check of the test relies on
    // this.
    return qobject_cast<screens::support::NoticePopupModel*>(
        navigator.dialogProperties().value(QStringLiteral("model")).value<QObject*>());
  }

  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  std::shared_ptr<panel_api::NoticesNotifier> notifier;
  ui::RootNavigatorState navigator;
  GlobalNavigator global;
};

TEST_F(NoticeBindingTest, EveryOpenerGetsThePopUpAndOnlyTheAutomaticOneItsFooter) {
  auto binding = std::make_unique<NoticeBinding>(
      NoticeBindingParts{container, clock, navigator, global, nullptr});
  const std::vector<DomainNotice> notices = {notice(5), notice(6), notice(7)};
  const DialogContent openers[] = {noticePopupContent(notices),
                                   screens::support::noticePopupDialogContent(notices, 1, false),
                                   panel_api::announcementsDialogContent(notices)};
  const bool footers[] = {true, false, false};
  // The second content is built with page 1 and so opens on notice 6; the other two open on notice
  // 5.
  const int firstPages[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    auto shown = navigator.pushDialog(openers[i], true);
    EXPECT_EQ(navigator.dialogView(), noticePopupUrl()) << i;
    screens::support::NoticePopupModel* model = shownModel();
    ASSERT_TRUE(model) << i;
    EXPECT_EQ(model->count(), 3);
    EXPECT_EQ(model->showActions(), footers[i]) << i;
    EXPECT_EQ(model->currentIndex(), firstPages[i]) << i;
    if (i == 0) {
      // Leaving page 0 before acknowledging makes notice 6 the one in view, and the recorded set
      // must then be {6}, without 5 or 7.
      model->setCurrentIndex(1);
      model->setDontShowAgain(true);
      model->acknowledge();  // closes the dialog
    } else {
      navigator.barrierTapped();
    }
    EXPECT_EQ(test::awaitTask(std::move(shown)), std::nullopt);
  }
  test::awaitTask(prefs->prefsGetStringList(QStringLiteral("x")));  // lets the recording run
  EXPECT_EQ(notifier->state().popupDismissedIds, panel_api::NoticeIdSet{6});

  binding.reset();
  // The dialog itself still opens and closes without the binding; what it lacks is the model.
  auto after = navigator.pushDialog(panel_api::announcementsDialogContent(notices), true);
  EXPECT_FALSE(shownModel()) << "no model once the binding has gone";
  navigator.barrierTapped();
  EXPECT_EQ(test::awaitTask(std::move(after)), std::nullopt);
}

}  // namespace
}  // namespace vusk::shell
