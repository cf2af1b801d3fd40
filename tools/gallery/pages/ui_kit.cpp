// The UI kit: its shared views and its controls (toasts, dialogs, the title bar, the page
// scaffold and sheets, settings rows, the list editor and the commission records section).

#include <QDateTime>
#include <QQuickItem>
#include <QTimeZone>
#include <memory>
#include <stdexcept>

#include "foundation/settings_list_items.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "panel_api/invite/invite_state.h"
#include "state/app_holders.h"
#include "ui_kit/controls/commission_records.h"
#include "ui_kit/controls/dialogs.h"
#include "ui_kit/controls/list_editor_model.h"
#include "ui_kit/controls/page_scaffold.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/controls/title_bar.h"
#include "ui_kit/controls/toast_host.h"
#include "ui_kit/fake_title_bar_window.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"
#include "ui_kit/views/compact_toggle_tab.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::gallery {

namespace {

// Maps a bare view name to its compiled-in resource: kitView("LoadFailedView") gives
// qrc:/Vusk/UiKit/views/LoadFailedView.qml. The name goes in without folder or extension, since
// the pattern adds both.
QUrl kitView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/UiKit/views/%1.qml").arg(QLatin1String(file)));
}
// Same mapping for the gallery's own wrapper scenes, so scene("ToastScene") gives
// qrc:/Vusk/Gallery/qml/ToastScene.qml. Pages use a scene where a view needs something around it,
// such as a window edge or a host.
QUrl scene(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/%1.qml").arg(QLatin1String(file)));
}

// The tab's model over a container of its own, which holds the shot's window size: the tab
// reads the layout (narrow or wide) from it, as it does from the window's in the client.
struct ShotSizedContainer {
  // The size is written in the constructor body, so the container already holds it when the next
  // base class of OwnedCompactTab is built over it.
  explicit ShotSizedContainer(QSize size) {
    setAppStateField(ownContainer, &AppState::viewSize,
                     ViewSize{.width = double(size.width()), .height = double(size.height())});
  }
  state::Container ownContainer;
};

// The order of the bases matters. Bases are built left to right and destroyed in reverse, so the
// container exists before the tab model receives it and outlives that model. As an ordinary member
// it would be built after the model, which would then start on an object that does not exist yet.
class OwnedCompactTab : private ShotSizedContainer, public ui::CompactToggleTabModel {
 public:
  explicit OwnedCompactTab(QSize size)
      : ShotSizedContainer(size), CompactToggleTabModel(ownContainer, nullptr) {}
};

// Passed by name as a page's `.properties`, so the value is read from the shot's context when the
// function is called, not when the page is registered.
QVariantMap darkOf(const ShotContext& c) { return {{QStringLiteral("dark"), c.dark}}; }

// Nests the given strings one level down, under a single "texts" entry, so a scene receives one
// property however many strings it shows.
QVariantMap withTexts(QVariantMap texts) { return {{QStringLiteral("texts"), texts}}; }

// A few rows of a settings list, in the shot's language.
QStringList sampleRows() {
  // Called from inside a `.properties` lambda, which puts off the message lookups until that
  // lambda runs. A static list here would freeze the texts in whichever language was current
  // first.
  return {userMessage("systemProxy", "System proxy"), userMessage("allowLan", "Allow LAN"),
          userMessage("mixedPort", "Mixed port"), userMessage("bypassDomain", "Bypass domain"),
          userMessage("language", "Language")};
}

}  // namespace

// Registering only stores descriptions. The factories, the prepare steps and the property
// functions are lambdas that run later with a ShotContext, so anything depending on the shot's
// size, clock, state or language belongs inside them, not in this function's body.
void registerUiKitPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("load-failed"),
      .url = kitView("LoadFailedView"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        // The error text is fixed, so the picture does not depend on a real connection. The
        // callback is a coroutine that finishes at once and does nothing, which leaves the failure
        // view as it is.
        return std::make_unique<ui::LoadFailedViewModel>(
            userMessage("loadFailed", "Load failed"),
            QStringLiteral("SocketException: Connection refused (errno=111), address = 10.0.0.1"),
            []() -> QCoro::Task<void> { co_return; });
      },
      .states = {plainState()},
      .properties = darkOf,
  });

  // The tab is drawn over a scene of its own that holds it at the window's edge.
  GalleryState hovered{.name = QStringLiteral("hovered"),
                       .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                         // The cast is unchecked. It holds because this page's factory returns an
                         // OwnedCompactTab, which derives publicly from CompactToggleTabModel; a
                         // state like this can't be moved to a page with another model.
                         static_cast<ui::CompactToggleTabModel*>(c.model)->setHovered(true);
                         // Nothing is awaited here, but this statement is what makes the lambda a
                         // coroutine and so lets it return a Task.
                         co_return;
                       }};
  registry.add({
      .id = QStringLiteral("compact-tab"),
      .url = scene("CompactTabScene"),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<OwnedCompactTab>(c.size);
      },
      .states = {plainState(), hovered},
      .properties = darkOf,
  });

  // This page has no factory, so its states have no model to cast; the scene supplies everything
  // it shows.
  registry.add({
      .id = QStringLiteral("pop-in"),
      .url = scene("PopInScene"),
      .states = {plainState()},
  });
}

void registerToastPages(GalleryRegistry& registry) {
  // Builds one state per toast kind. The text comes as a plain function pointer, not a string, so
  // the message is looked up when the state is prepared. Only lambdas without captures convert to
  // that pointer type.
  auto toast = [](const char* name, ToastKind kind, QString (*text)()) {
    return GalleryState{.name = QString::fromLatin1(name),
                        .prepare = [kind, text](ShotContext& c) -> QCoro::Task<void> {
                          // Mounted as the root view mounts it; it gives the slot back as it
                          // goes with the shot.
                          static_cast<ui::ToastHostState*>(c.model)->mount();
                          // The toast is shown after the host is mounted, as it needs a host to
                          // take it. A refusal throws, because otherwise the result would be a
                          // picture with no toast in it and no sign of why.
                          if (!showToast(text(), std::nullopt, false, kind))
                            throw std::runtime_error("the mounted host refused the toast");
                          co_return;
                        }};
  };
  registry.add({
      .id = QStringLiteral("toast"),
      .url = scene("ToastScene"),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        // The host is given the shot's clock, so its timing follows the shot and not a clock of
        // its own.
        return std::make_unique<ui::ToastHostState>(c.clock);
      },
      .states = {toast("info", ToastKind::info,
                       [] { return userMessage("copiedToClipboard", "Copied to clipboard"); }),
                 toast("error", ToastKind::error,
                       [] {
                         return userMessage("accountDataLoadFailed", "Failed to load account data");
                       })},
      .modelProperty = QStringLiteral("host"),
  });
}

namespace {

// The content is taken by value and so lives in the coroutine's frame for as long as the dialog is
// awaited. The navigator is only a borrowed pointer. The dialog's answer is dropped, as a shot
// needs the dialog open, not its result.
QCoro::Task<void> openDialog(ui::RootNavigatorState* navigator, DialogContent content) {
  // Ends with none when the navigator goes with the shot.
  QCoro::Task<std::optional<QVariant>> pushing = navigator->pushDialog(std::move(content), true);
  (void)co_await std::move(pushing);
}

// Valid only for pages whose factory makes a RootNavigatorState, as the dialog page does; the cast
// does not check it.
ui::RootNavigatorState& navigatorOf(ShotContext& c) {
  return *static_cast<ui::RootNavigatorState*>(c.model);
}

// The list editor's own dialog for a new entry, its validator living with the navigator.
DialogContent newEntryDialog(ui::RootNavigatorState& navigator) {
  // The navigator is the QObject parent and deletes the validator, so the bare `new` needs no
  // matching delete. The validator returns no message for any text, so whatever the form says
  // about an empty field does not come from here.
  auto* validator = new TextValidatorObject(
      [](const QString&) -> std::optional<QString> { return std::nullopt; }, &navigator);
  return labeledInputDialogContent(userMessage("bypassDomain", "Bypass domain"), QString(),
                                   QString(), validator);
}

}  // namespace

void registerDialogPages(GalleryRegistry& registry) {
  GalleryState confirm{
      .name = QStringLiteral("confirm"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        // Started detached because openDialog ends only when the dialog does. Awaiting it here
        // would keep the prepare step waiting on a dialog that nobody answers.
        startDetached(openDialog(
            &navigatorOf(c),
            confirmDialogContent(DialogText{userMessage("logoutConfirmMsg",
                                                        "Are you sure to logout? You need to "
                                                        "login again.")},
                                 userMessage("confirmLogout", "Confirm Logout"), true,
                                 std::nullopt)));
        co_return;
      }};
  GalleryState textInput{
      .name = QStringLiteral("text-input"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        // Accepts every text and belongs to the navigator, which keeps it alive while the dialog
        // can still call it.
        auto* validator = new TextValidatorObject(
            [](const QString&) -> std::optional<QString> { return std::nullopt; }, &navigatorOf(c));
        startDetached(openDialog(
            &navigatorOf(c),
            ui::textInputDialogContent(userMessage("mixedPort", "Mixed port"),
                                       QStringLiteral("7891"), QStringLiteral("7890"), validator)));
        co_return;
      }};
  // The labelled field confirmed empty: the form shows why it stays open.
  GalleryState textInputError{
      .name = QStringLiteral("text-input-error"),
      .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        ui::RootNavigatorState& navigator = navigatorOf(c);
        startDetached(openDialog(&navigator, newEntryDialog(navigator)));
        // Lets pending events run so that the dialog's items get built. The search below would
        // otherwise look for the button before it exists.
        QCoreApplication::processEvents();
        QQuickItem* ok = findPageItem(c.root, QStringLiteral("dialogInputOk"));
        // The button is found by its object name, a string the compiler can't check against the
        // QML. Throwing turns a renamed button into a failed shot instead of a picture lacking the
        // error.
        if (!ok) throw std::runtime_error("the dialog's Confirm button is missing");
        // Raises the button's signal by name, so no mouse event or position is needed. The field
        // was opened with empty text and nothing is typed, so this confirms an empty entry.
        QMetaObject::invokeMethod(ok, "clicked");
        co_return;
      }};
  registry.add({
      .id = QStringLiteral("dialog"),
      .url = scene("DialogScene"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<ui::RootNavigatorState>();
      },
      .states = {confirm, textInput, textInputError},
      .modelProperty = QStringLiteral("navigator"),
      .properties =
          [](const ShotContext&) {
            // The page title drawn behind the dialog, looked up when the properties are asked for.
            return withTexts({{QStringLiteral("page"), userMessage("general", "General")}});
          },
  });
}

namespace {

// The title bar's model over a window of its own that answers like the real one.
struct OwnFakeWindow {
  ui::fakes::FakeTitleBarWindow ownWindow;
};
// As with the compact tab, the window is a base listed first, so it is built before the title bar
// model that refers to it and destroyed after it.
class OwnedTitleBar : private OwnFakeWindow, public ui::DesktopTitleBarModel {
 public:
  OwnedTitleBar() : DesktopTitleBarModel(ownWindow) {}
};

}  // namespace

void registerTitleBarPages(GalleryRegistry& registry) {
  GalleryState maximised{.name = QStringLiteral("maximised"),
                         .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                           // This is a toggle, not a set, so it gives the maximised look only from
                           // a window that starts out normal. Calling it twice would undo it.
                           static_cast<ui::DesktopTitleBarModel*>(c.model)->toggleMaximize();
                           co_return;
                         }};
  registry.add({
      .id = QStringLiteral("title-bar"),
      .url = scene("TitleBarScene"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<OwnedTitleBar>();
      },
      .states = {plainState(QStringLiteral("normal")), maximised},
      .modelProperty = QStringLiteral("bar"),
      .properties =
          [](const ShotContext&) {
            return withTexts({{QStringLiteral("page"), userMessage("general", "General")}});
          },
  });
}

void registerScaffoldPages(GalleryRegistry& registry) {
  GalleryState searching{
      .name = QStringLiteral("searching"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        auto* scaffold = static_cast<ui::PageScaffoldState*>(c.model);
        // The updater ignores the header's current search state and returns a default one, which
        // gives the header a search to work with. It comes first; the calls after it open that
        // search, fill in its text and add a keyword.
        scaffold->updatePageScaffoldHeader(
            [](const std::optional<ui::AppBarSearchState>&)
                -> std::optional<ui::AppBarSearchState> { return ui::AppBarSearchState{}; });
        scaffold->openSearch();
        scaffold->setSearchText(QStringLiteral("proxy"));
        scaffold->addKeyword(QStringLiteral("proxy"));
        co_return;
      }};
  GalleryState selecting{.name = QStringLiteral("selecting"),
                         .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                           // The selection is set directly, with a count of 3 out of the five
                           // sample rows. No row has to be picked for it.
                           static_cast<ui::PageScaffoldState*>(c.model)->setSelectionState(
                               ui::AppBarEditState{.editCount = 3, .isEdit = true});
                           co_return;
                         }};
  registry.add({
      .id = QStringLiteral("scaffold"),
      .url = scene("ScaffoldScene"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<ui::PageScaffoldState>(userMessage("network", "Network"));
      },
      .states = {plainState(QStringLiteral("plain")), searching, selecting},
      .modelProperty = QStringLiteral("scaffold"),
      .properties =
          [](const ShotContext&) {
            return withTexts({{QStringLiteral("rows"), sampleRows()}});
          },
  });
}

void registerSideSheetPages(GalleryRegistry& registry) {
  // Opened once the page is in its window, where the sheet's popup finds its overlay.
  GalleryState open{.name = QStringLiteral("open"),
                    .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                      // Calls a function of the scene's root item by name. This page has no model,
                      // so the state works on `c.root`, and renaming the function in the QML would
                      // not be caught when compiling.
                      QMetaObject::invokeMethod(c.root, "openSheet");
                      co_return;
                    }};
  registry.add({
      .id = QStringLiteral("side-sheet"),
      .url = scene("SideSheetScene"),
      .states = {open},
      .properties =
          [](const ShotContext&) {
            return withTexts(
                {{QStringLiteral("page"), userMessage("general", "General")},
                 {QStringLiteral("sheet"), userMessage("bypassDomain", "Bypass domain")},
                 {QStringLiteral("rows"),
                  QStringList{QStringLiteral("localhost"), QStringLiteral("*.lan"),
                              QStringLiteral("example.org")}}});
          },
  });
}

namespace {

// The rows' states draw under a skin of each icon style, set before the page loads (the views
// read the skin as they build); the shot's own skin is put back as the page goes.
class SkinKeeper : public QObject {
 public:
  // The current skin id is saved before anything changes, even when no other skin is asked for. A
  // null argument leaves the skin alone, and must return before the call that takes the id.
  explicit SkinKeeper(const char* skin) : skin_(ui::buildTimeSkinId()) {
    if (!skin) return;
    // The id is set first and the refresh follows, since the refresh is what makes theme objects
    // that already exist pick up the new skin.
    ui::setBuildTimeSkinId(skin);
    ui::ThemeSingleton::refreshAll();
  }
  // Also runs when the constructor changed nothing, and then writes back the saved id. The skin is
  // shared by the whole process, so keepers must not overlap out of order: if A saves "x" and sets
  // "ios", then B saves "ios", destroying A before B leaves "ios" behind.
  ~SkinKeeper() override {
    ui::setBuildTimeSkinId(skin_);
    ui::ThemeSingleton::refreshAll();
  }

 private:
  // A copy of its own, so setting another skin id does not alter the value to be restored.
  std::string skin_;
};

// The state's name to a skin of that icon style; none for the shot's own skin.
const char* iconStyleSkin(const QString& state) {
  // These names must match the states listed in registerSettingsRowPages. A name changed in only
  // one place falls through to null, and the shot would quietly use its own skin.
  if (state == QLatin1String("system-icons")) return "ios";
  if (state == QLatin1String("icon-font")) return "plain";
  return nullptr;
}

}  // namespace

void registerSettingsRowPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("settings-rows"),
      .url = scene("SettingsRowsScene"),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        // The keeper carries no data for the rows. It is returned as the page's object for its
        // lifetime: building it switches the skin, and destroying it with the page switches back.
        return std::make_unique<SkinKeeper>(iconStyleSkin(c.state));
      },
      // The shot's own skin, then one skin of each icon style.
      .states = {plainState(QStringLiteral("skin")), plainState(QStringLiteral("system-icons")),
                 plainState(QStringLiteral("icon-font"))},
      .properties =
          [](const ShotContext&) {
            // The keys are looked up by name in the scene, so they are a contract with its QML.
            // The subtitle for the section and the one for the sub-page row share a message.
            return withTexts({
                {QStringLiteral("section"), userMessage("network", "Network")},
                {QStringLiteral("sectionSubtitle"),
                 userMessage("bypassDomainDesc",
                             "Only takes effect when the system proxy is enabled")},
                {QStringLiteral("card"), userMessage("general", "General")},
                {QStringLiteral("switchRow"), userMessage("systemProxy", "System proxy")},
                {QStringLiteral("inputRow"), userMessage("mixedPort", "Mixed port")},
                {QStringLiteral("optionsRow"), QStringLiteral("IPv6")},
                {QStringLiteral("optionsValue"), userMessage("ipv6ModeAuto", "Auto (recommended)")},
                {QStringLiteral("subPageRow"), userMessage("bypassDomain", "Bypass domain")},
                {QStringLiteral("subPageSubtitle"),
                 userMessage("bypassDomainDesc",
                             "Only takes effect when the system proxy is enabled")},
                {QStringLiteral("radioOn"), userMessage("ipv6ModeAuto", "Auto (recommended)")},
                {QStringLiteral("radioOff"), userMessage("ipv6ModeOff", "Off")},
                {QStringLiteral("menuTile"), userMessage("language", "Language")},
                {QStringLiteral("menuValue"), QStringLiteral("English")},
            });
          },
  });
}

void registerListEditorPages(GalleryRegistry& registry) {
  GalleryState values{.name = QStringLiteral("values"),
                      .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                        // Fills the model the factory left without values. The "empty" state has
                        // no such step and shows the editor just as it was built.
                        static_cast<ui::KeyValueEditorModel*>(c.model)->setValues(
                            {QStringLiteral("localhost"), QStringLiteral("*.lan"),
                             QStringLiteral("10.0.0.0/8"), QStringLiteral("example.org")});
                        co_return;
                      }};
  registry.add({
      .id = QStringLiteral("list-editor"),
      .url = scene("ListEditorScene"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        // The tile is filled by position: a title, then five fields left empty. A field added
        // before the end of ListEditorTile would shift these.
        return std::make_unique<ui::KeyValueEditorModel>(ListEditorTile{
            userMessage("bypassDomain", "Bypass domain"), {}, std::nullopt, {}, {}, {}});
      },
      .states = {plainState(QStringLiteral("empty")), values},
      .modelProperty = QStringLiteral("editor"),
  });
}

namespace {

// Makes one record at a fixed time, so the pictures don't change with the day they are taken. A
// `day` of 28 gives 2026-12-28 09:30 UTC; it must be a real day of December, or the date is
// invalid.
DomainCommission commission(std::int64_t id, const char* trade, double amount, int status,
                            int day) {
  DomainCommission r;
  r.id = id;
  r.tradeNo = trade;
  r.amount = amount;
  r.status = status;
  r.createdAt = QDateTime(QDate(2026, 12, day), QTime(9, 30), QTimeZone::utc());
  return r;
}

// The state is taken by value and copied into the lambda, because the caller's InviteState
// variables are gone by the time the step runs.
GalleryState inviteState(const char* name, panel_api::InviteState invite) {
  return GalleryState{.name = QString::fromLatin1(name),
                      .prepare = [invite](ShotContext& c) -> QCoro::Task<void> {
                        static_cast<ui::CommissionRecordsSection*>(c.model)->setState(invite);
                        co_return;
                      }};
}

}  // namespace

void registerCommissionRecordPages(GalleryRegistry& registry) {
  panel_api::InviteState loading;
  loading.isLoadingRecords = true;
  // Left at its defaults: no records, and not marked as loading. That is what separates it from
  // the "loading" state, which has no records either.
  panel_api::InviteState empty;
  panel_api::InviteState rows;
  // Listed newest first (days 28, 15 and 3), as this code does no sorting. The records have the
  // statuses 1, 0 and 2, so one picture shows three different ones.
  rows.records = {commission(3, "2026122809301200031", 12.5, 1, 28),
                  commission(2, "2026121517450800022", 4.0, 0, 15),
                  commission(1, "2026120308120500011", 30.0, 2, 3)};
  // Tells the section that more records exist beyond these three.
  rows.hasMore = true;
  registry.add({
      .id = QStringLiteral("commission-records"),
      .url = scene("CommissionScene"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        // The callback does nothing, so it can't replace the state that the prepare step sets.
        return std::make_unique<ui::CommissionRecordsSection>([] {});
      },
      .states = {inviteState("loading", loading), inviteState("empty", empty),
                 inviteState("rows", rows)},
      .modelProperty = QStringLiteral("records"),
  });
}

}  // namespace vusk::gallery
