// The page scaffold's modes and operations, the sheet and sub-page rules, the card colours,
// the row and section looks per icon style, the list editor's view-model and the commission
// records section, without a scene.

#include <gtest/gtest.h>

#include <QQuickItem>

#include "foundation/settings_list_items.h"
#include "support/await.h"
#include "support/dialog_recorder.h"
#include "ui_kit/controls/commission_records.h"
#include "ui_kit/controls/kit_looks.h"
#include "ui_kit/controls/list_editor_model.h"
#include "ui_kit/controls/page_scaffold.h"
#include "ui_kit/theme/palettes.h"
#include "ui_kit/theme/skin.h"

namespace vusk::ui {
namespace {

// A scaffold whose search callback and selection exit are recorded.
struct SearchablePage {
  // The search callbacks and the exit callback set up below capture this object's address, so a
  // page must stay where it was built for as long as its scaffold can call them.
  PageScaffoldState scaffold{QStringLiteral("Logs")};
  std::vector<QString> searches;
  int exits = 0;

  // The updater ignores the state it is handed and returns a fresh one whose callback appends to
  // searches. The page counts as searchable from then on, and the recorded texts show exactly when
  // the scaffold reports.
  void makeSearchable() {
    scaffold.updatePageScaffoldHeader([this](const std::optional<AppBarSearchState>&) {
      return std::optional<AppBarSearchState>(
          AppBarSearchState{[this](QString t) { searches.push_back(t); }, false});
    });
  }
  // The exit callback counts the call and then puts back a default edit state. The scaffold
  // therefore has its selection state replaced while it is still inside its own call to the
  // callback. The second field is true even for a count of 0, so the mode does not hinge on the
  // number.
  void select(int count) {
    scaffold.setSelectionState(AppBarEditState{count, true, [this] {
                                                 ++exits;
                                                 scaffold.setSelectionState(AppBarEditState{});
                                               }});
  }
};

TEST(PageScaffold, APageWithoutSearchStateShowsNoSearchIcon) {
  PageScaffoldState s(QStringLiteral("Logs"));
  EXPECT_FALSE(s.showsSearchIcon());
  EXPECT_EQ(s.titleMode(), "title");
  EXPECT_EQ(s.titleText(), "Logs");
  EXPECT_EQ(s.leadingKind(), "page");
  // Without a search state there is nothing to open, so the call leaves the mode alone and back
  // goes straight to closing the page, which a true result allows.
  s.openSearch();
  EXPECT_FALSE(s.searching());
  EXPECT_TRUE(s.handleBack());
}

TEST(PageScaffold, CloseInSearchClearsTheTextFirstAndLeavesOnTheSecondPress) {
  SearchablePage p;
  p.makeSearchable();
  EXPECT_TRUE(p.scaffold.showsSearchIcon());
  p.scaffold.openSearch();
  EXPECT_TRUE(p.scaffold.searching());
  EXPECT_EQ(p.scaffold.titleMode(), "search");
  EXPECT_EQ(p.scaffold.leadingKind(), "back");
  EXPECT_TRUE(p.scaffold.shownActions().isEmpty());
  p.scaffold.setSearchText(QStringLiteral("abc"));
  // With text in the field, closing only empties it and reports the empty text. Search mode stays
  // on until a close finds the field already empty.
  p.scaffold.closeSearch();
  EXPECT_TRUE(p.scaffold.searching());
  EXPECT_EQ(p.scaffold.searchText(), "");
  p.scaffold.closeSearch();
  EXPECT_FALSE(p.scaffold.searching());
  EXPECT_TRUE(p.scaffold.showsSearchIcon());
  // The second close adds no entry: the text was already reported as empty by the first one.
  EXPECT_EQ(p.searches, (std::vector<QString>{"abc", ""}));
}

// Back differs from the search field's close: it clears the text and leaves search in one step,
// and ends a selection in that same step. A false result means the press was used up and the page
// must stay open.
TEST(PageScaffold, BackLeavesSearchAndSelectionInOnePressAndThePageStays) {
  SearchablePage p;
  p.makeSearchable();
  p.scaffold.openSearch();
  p.scaffold.setSearchText(QStringLiteral("err"));
  p.select(3);
  // Both modes: the field is the title, the selection's close leads.
  EXPECT_EQ(p.scaffold.titleMode(), "search");
  EXPECT_EQ(p.scaffold.leadingKind(), "close");
  EXPECT_FALSE(p.scaffold.handleBack());
  EXPECT_FALSE(p.scaffold.searching());
  EXPECT_FALSE(p.scaffold.selecting());
  EXPECT_EQ(p.exits, 1);
  // Leaving search through back still reports the empty text, so a page that filters by it drops
  // its filter.
  EXPECT_EQ(p.searches, (std::vector<QString>{"err", ""}));
  EXPECT_TRUE(p.scaffold.handleBack());  // now it may close
}

TEST(PageScaffold, SelectionTitleCountsEvenNothing) {
  SearchablePage p;
  p.select(0);
  EXPECT_EQ(p.scaffold.titleMode(), "selection");
  EXPECT_EQ(p.scaffold.titleText(), "0 items have been selected");
  EXPECT_EQ(p.scaffold.leadingKind(), "close");
  // The scaffold ends a selection by running the page's callback. The title returns to the page
  // name because that callback resets the edit state.
  p.scaffold.exitSelection();
  EXPECT_EQ(p.exits, 1);
  EXPECT_EQ(p.scaffold.titleText(), "Logs");
}

TEST(PageScaffold, ActionsOverrideKeywordsAndBusy) {
  PageScaffoldState s;
  s.setOwnActions({QStringLiteral("own")});
  EXPECT_EQ(s.shownActions(), QVariantList{QStringLiteral("own")});
  // Counting starts after setOwnActions, so the expected 2 is made up of one signal from
  // setPageActions and one from the explicit refresh.
  int published = 0;
  QObject::connect(&s, &PageScaffoldState::appBarChanged, [&] { ++published; });
  setPageActions(s, {QStringLiteral("export")});
  EXPECT_EQ(s.shownActions(), QVariantList{QStringLiteral("export")});
  s.refresh();
  EXPECT_EQ(published, 2);
  // An empty list lifts the override instead of showing an empty bar, which brings the page's own
  // actions back.
  setPageActions(s, {});
  EXPECT_EQ(s.shownActions(), QVariantList{QStringLiteral("own")});

  // The page hears each change of the keywords (LogsPageModel follows the signal); adding one
  // that is there or removing one that is not changes nothing.
  std::vector<QStringList> heard;
  // Each signal stores a copy of the whole list, so the check covers both how often the signal
  // fires and what the list holds at that moment.
  QObject::connect(&s, &PageScaffoldState::keywordsChanged, [&] { heard.push_back(s.keywords()); });
  s.addKeyword(QStringLiteral("dns"));
  s.addKeyword(QStringLiteral("dns"));
  s.removeKeyword(QStringLiteral("nope"));
  s.addKeyword(QStringLiteral("tls"));
  s.removeKeyword(QStringLiteral("dns"));
  // Five calls give three signals: the second "dns" and the unknown "nope" are silent. Keywords
  // keep the order in which they were added.
  EXPECT_EQ(heard, (std::vector<QStringList>{{"dns"}, {"dns", "tls"}, {"tls"}}));

  // Overlapping busy runs: the bar stays until the last one ends.
  s.setBusy(true);
  s.setBusy(true);
  s.setBusy(false);
  EXPECT_TRUE(s.busy());
  s.setBusy(false);
  // Two starts need two ends. This third end is surplus and must leave the page not busy.
  s.setBusy(false);
  EXPECT_FALSE(s.busy());
}

TEST(PageScaffold, FoundFromInsideItsPageAndTheTopmostFollowsAttachment) {
  // The items are nested as page, inner, deep, with a plain object under deep. The lookup has to
  // climb both QObject parents and visual parents to get from the innermost object to the attached
  // page.
  QQuickItem page;
  QQuickItem inner(&page);
  auto* deep = new QQuickItem;
  // A visual parent does not own its child, so deep is deleted by hand at the end, while page and
  // inner still exist. That also deletes the plain object, which is its QObject child.
  deep->setParentItem(&inner);
  auto* plain = new QObject(deep);  // not an item: found through its parent
  {
    PageScaffoldState s;
    EXPECT_EQ(findPageScaffold(plain), nullptr);
    s.attach(&page);
    EXPECT_EQ(findPageScaffold(plain), &s);
    EXPECT_EQ(findPageScaffold(&page), &s);
    // The topmost scaffold is shared by the whole process, so one left attached by another test
    // would show up in these checks.
    EXPECT_EQ(PageScaffoldState::topmost(), &s);
    {
      PageScaffoldState sheet;
      auto* sheetRoot = new QQuickItem;
      sheet.attach(sheetRoot);
      EXPECT_EQ(PageScaffoldState::topmost(), &sheet);
      // Deleting the root item alone must take the sheet off the top, although its scaffold object
      // is still alive, and the page below becomes topmost again.
      delete sheetRoot;  // the view went without detaching
      EXPECT_EQ(PageScaffoldState::topmost(), &s);
    }
  }
  // The scaffold's scope has ended while the items live on, so its destruction must have removed
  // it from both the item lookup and the topmost tracking.
  EXPECT_EQ(findPageScaffold(plain), nullptr);
  EXPECT_EQ(PageScaffoldState::topmost(), nullptr);
  delete deep;
}

// Both limits belong to the smaller layout: 600 is still full screen and 840 is still laptop, and
// the change comes one unit later.
TEST(Sheets, SubPagesOpenFullScreenUpTo600AndInASideSheetAbove) {
  EXPECT_EQ(subPagePresentationFor(600), SubPagePresentation::fullScreen);
  EXPECT_EQ(subPagePresentationFor(601), SubPagePresentation::sideSheet);
  EXPECT_EQ(viewModeForWidth(840), ViewMode::laptop);
  EXPECT_EQ(viewModeForWidth(841), ViewMode::desktop);
  EXPECT_EQ(kSideSheetMaxWidth, 360);
}

TEST(Sheets, ASideSheetWithoutActionsShowsCloseAndTheBarFlagsFollowTheType) {
  struct Case {
    SheetType type;
    bool actions;
    bool close, centre, leading;
  };
  // Columns are the type, whether it has actions, then the expected close button, centred title
  // and implied leading button. For a side sheet, having actions swaps the close button for the
  // implied leading one.
  const std::vector<Case> cases = {
      {SheetType::sideSheet, false, true, false, false},
      {SheetType::sideSheet, true, false, false, true},
      {SheetType::page, false, false, false, true},
      {SheetType::bottomSheet, false, false, true, false},
  };
  for (const auto& c : cases) {
    const SheetBarLook look = sheetBarLook(c.type, c.actions);
    EXPECT_EQ(look.showsClose, c.close) << toString(c.type).toStdString();
    EXPECT_EQ(look.centreTitle, c.centre) << toString(c.type).toStdString();
    EXPECT_EQ(look.impliesLeading, c.leading) << toString(c.type).toStdString();
  }
  EXPECT_EQ(toString(SheetType::bottomSheet), "SheetType.bottomSheet");
  EXPECT_EQ(sheetTypeFromName(QStringLiteral("sideSheet")), SheetType::sideSheet);
  // An unknown name gives no value rather than some default type, so the caller has to handle it.
  EXPECT_EQ(sheetTypeFromName(QStringLiteral("dialog")), std::nullopt);
}

TEST(Sheets, TheSidePanelSlidesFromOffScreenToFlushRight) {
  // The result is the panel's left edge. In a width of 900 a panel of 360 starts at 900, just
  // outside, and ends at 900 - 360 = 540.
  EXPECT_DOUBLE_EQ(sideSheetLeft(900, 360, 0), 900);
  EXPECT_NEAR(sideSheetLeft(900, 360, 1), 540, 1e-9);
  // The curve decelerates: most of the way is covered early.
  EXPECT_LT(sideSheetLeft(900, 360, 0.25), 900 - 360 * 0.5);
}

TEST(CommonCard, BordersFollowTypeSelectionAndInteraction) {
  // Every colour in the scheme is different, so an expected value shows which field the look was
  // taken from.
  CardScheme s;
  s.dark = true;
  s.accent = qRgb(0x25, 0x63, 0xEB);
  s.secondAccent = qRgb(0x10, 0x20, 0x30);
  s.raisedSurface = qRgb(1, 1, 1);
  s.plainSurface = qRgb(2, 2, 2);
  s.outline = qRgb(3, 3, 3);
  // A selected plain card: full accent when idle, lighter while hovered.
  EXPECT_EQ(commonCardLook(CommonCardType::plain, true, false, s).border, s.accent);
  // The alpha values are out of 255: 204 is 80 % for a selected card under the pointer, and 153 is
  // 60 % for one that is only hovered. An idle, unselected card falls back to the outline colour.
  EXPECT_EQ(commonCardLook(CommonCardType::plain, true, true, s).border, withAlpha(s.accent, 204));
  EXPECT_EQ(commonCardLook(CommonCardType::plain, false, true, s).border, withAlpha(s.accent, 153));
  EXPECT_EQ(commonCardLook(CommonCardType::plain, false, false, s).border, s.outline);
  EXPECT_EQ(commonCardLook(CommonCardType::plain, true, false, s).fill, *s.secondAccent);
  EXPECT_EQ(commonCardLook(CommonCardType::plain, false, false, s).fill, s.plainSurface);
  for (bool selected : {false, true})
    for (bool hover : {false, true})
      EXPECT_FALSE(commonCardLook(CommonCardType::filled, selected, hover, s).border);
  // A filled card marks selection by its fill alone, using the second accent at 80 % where a plain
  // card uses it in full.
  EXPECT_EQ(commonCardLook(CommonCardType::filled, true, false, s).fill,
            withAlpha(*s.secondAccent, 204));
  EXPECT_EQ(commonCardLook(CommonCardType::filled, false, false, s).fill, s.raisedSurface);
  s.dark = false;
  // In the light scheme a selected plain card takes a fixed colour, even though a second accent is
  // still set at this point.
  EXPECT_EQ(commonCardLook(CommonCardType::plain, true, false, s).fill, qRgb(0xE3, 0xF2, 0xFD));
  s.dark = true;
  s.secondAccent.reset();
  // The second accent is optional. Without it, the dark fill falls back to the main accent.
  EXPECT_EQ(commonCardLook(CommonCardType::plain, true, false, s).fill, s.accent);
}

TEST(SettingsRows, ChevronsPerIconStyle) {
  using K = SettingsRowKind;
  const auto system = SkinIconStyle::systemIconStyle;
  const auto font = SkinIconStyle::iconFontStyle;
  EXPECT_EQ(settingsRowChevron(system, K::input, false, false)->size, 15);
  EXPECT_EQ(settingsRowChevron(font, K::subPage, false, false)->size, 22);
  // The third argument says that the row brings its own trailing view, which then takes the
  // chevron's place.
  EXPECT_FALSE(settingsRowChevron(system, K::input, true, false));  // its own trailing view
  EXPECT_FALSE(settingsRowChevron(system, K::switchRow, false, false));
  EXPECT_FALSE(settingsRowChevron(system, K::plain, false, false));
  EXPECT_FALSE(settingsRowChevron(SkinIconStyle::none, K::options, false, false));
  const SkinPalette* ios = iconStylePalette(system, true);
  // The chevron prefers the palette's tertiary text colour and uses the secondary one where the
  // palette has none.
  EXPECT_EQ(settingsRowChevron(system, K::options, false, true)->colour,
            ios->textTertiary.value_or(*ios->textSecondary));
}

TEST(SettingsRows, OnlyTheSystemStyleTintsItsSwitch) {
  // The tint is the palette's success colour. The other styles return no value, which leaves the
  // switch without a tint from here.
  EXPECT_EQ(settingSwitchTint(SkinIconStyle::systemIconStyle, true),
            skinTokenColor(SkinToken::success, &iosPalette(true), true));
  EXPECT_FALSE(settingSwitchTint(SkinIconStyle::iconFontStyle, true));
  EXPECT_FALSE(settingSwitchTint(SkinIconStyle::none, false));
}

TEST(SettingsRows, TileMetricsAndTheValueTextLimit) {
  const auto sys = menuTileMetrics(SkinIconStyle::systemIconStyle, false, false);
  const auto sysSub = menuTileMetrics(SkinIconStyle::systemIconStyle, true, false);
  const auto font = menuTileMetrics(SkinIconStyle::iconFontStyle, false, false);
  const auto fontSub = menuTileMetrics(SkinIconStyle::iconFontStyle, true, false);
  // The metrics are optional and are dereferenced below, so the test has to stop here if a style
  // returns none.
  ASSERT_TRUE(sys && sysSub && font && fontSub);
  EXPECT_EQ(sys->minHeight, 44);
  // The second argument selects the taller variant of a tile: 44 grows to 58 in the system style
  // and 56 to 72 in the icon font style.
  EXPECT_EQ(sysSub->minHeight, 58);
  EXPECT_EQ(font->minHeight, 56);
  EXPECT_EQ(fontSub->minHeight, 72);
  EXPECT_EQ(sys->leadingSize, 29);
  EXPECT_EQ(sys->pressOpacity, 0.55);
  EXPECT_EQ(font->pressOpacity, 0.05);
  EXPECT_EQ(font->pressColour, font->textPrimary);
  EXPECT_FALSE(menuTileMetrics(SkinIconStyle::none, false, false));
  // When a value text shares the row, the title may use three fifths of the width, 300 * 0.6 =
  // 180. Otherwise it gets all of it.
  EXPECT_DOUBLE_EQ(menuTileTitleMaxWidth(300, true), 180);
  EXPECT_DOUBLE_EQ(menuTileTitleMaxWidth(300, false), 300);
}

TEST(SettingsRows, SectionHeadersGapsAndHairlines) {
  const auto sys = sectionHeaderStyle(SkinIconStyle::systemIconStyle, false);
  const auto font = sectionHeaderStyle(SkinIconStyle::iconFontStyle, true);
  ASSERT_TRUE(sys && font);
  EXPECT_EQ(sys->fontSize, 13);
  EXPECT_EQ(sys->padTop, 22);
  EXPECT_EQ(sys->padBottom, 7);
  EXPECT_EQ(font->fontSize, 14);
  EXPECT_EQ(font->padLeft, 0);
  EXPECT_EQ(font->padTop, 20);
  // Two lines before the ellipsis in both styles.
  EXPECT_EQ(sys->maxLines, 2);
  EXPECT_EQ(font->maxLines, 2);
  EXPECT_EQ(font->colour, skinTokenColor(SkinToken::textSecondary, &plainPalette(true), true));
  EXPECT_EQ(sectionCardGapWithoutHeader(SkinIconStyle::systemIconStyle), 16);
  EXPECT_EQ(sectionCardGapWithoutHeader(SkinIconStyle::iconFontStyle), 12);
}

using Navigator = test::DialogRecorder;

TEST(KeyValueEditorModel, ReportsEachChangeAsANewListAndKeepsItsOwn) {
  Navigator nav;
  std::vector<QStringList> reports;
  ListEditorTile tile{QStringLiteral("Bypass domain"),
                      {"a", "b", "c"},
                      std::nullopt,
                      [&](QStringList l) { reports.push_back(l); },
                      {},
                      {}};
  // The model reports a changed copy and leaves its own list as it was, so every operation below
  // starts again from a, b, c.
  KeyValueEditorModel m(tile);
  EXPECT_FALSE(m.empty());
  EXPECT_EQ(m.emptyText(), "No data");
  // The target index is the item's place in the finished list: moving 0 to 2 turns a, b, c into b,
  // c, a.
  m.move(0, 2);
  m.remove(1);
  // An index outside the list is ignored and produces no report.
  m.remove(9);
  // The recorder needs its answer before the dialog opens. Editing no item appends the answer,
  // while editing an existing one replaces it in place, so "b" becomes "z" between "a" and "c".
  nav.answers = {QVariant(QStringLiteral("d"))};
  test::awaitTask(m.editItem(std::nullopt));
  nav.answers = {QVariant(QStringLiteral("z"))};
  test::awaitTask(m.editItem(QStringLiteral("b")));
  EXPECT_EQ(reports, (std::vector<QStringList>{
                         {"b", "c", "a"}, {"a", "c"}, {"a", "b", "c", "d"}, {"a", "z", "c"}}));
  EXPECT_EQ(m.values(), (QStringList{"a", "b", "c"}));  // the owner rebuilds it
  EXPECT_EQ(nav.shown.at(0).properties.value("title").toString(), "Bypass domain");
  // New values come in through setValues, the way an owner passes back a list it has accepted.
  m.setValues({});
  EXPECT_TRUE(m.empty());
}

TEST(KeyValueEditorModel, AnEditorGoneWhileItsDialogIsOpenTellsNobody) {
  // This navigator keeps a dialog open until the test opens the gate, which leaves time to destroy
  // the model in between. It mounts itself for its own lifetime only, so later tests do not meet
  // it.
  class Holding : public RootNavigator {
   public:
    Holding() { GlobalNavigator::instance().mount(this); }
    ~Holding() override { GlobalNavigator::instance().unmount(this); }
    QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent, bool) override {
      co_await Gate::wait(gate);
      // The dialog does return a real answer, so the missing report can only come from the model
      // being gone.
      co_return QVariant(QStringLiteral("late"));
    }
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  } nav;
  int reports = 0;
  auto m = std::make_unique<KeyValueEditorModel>(
      ListEditorTile{"T", {}, std::nullopt, [&](QStringList) { ++reports; }, {}, {}});
  // A QCoro task starts running at once and goes on to its first suspension, so the dialog is
  // already waiting when the model is destroyed on the next line.
  QCoro::Task<void> editing = m->editItem(std::nullopt);
  m.reset();
  nav.gate->open();
  // The edit must run to its end before the count is read, because a late report would otherwise
  // go unnoticed.
  test::awaitTask(std::move(editing));
  EXPECT_EQ(reports, 0);
}

TEST(CommissionRecords, LayoutFollowsLoadingRecordsAndMorePages) {
  panel_api::InviteState s;
  using B = CommissionSectionBody;
  using F = CommissionSectionFooter;
  s.isLoadingRecords = true;
  // With no records yet, loading fills the body. Once there are rows they stay visible, and
  // loading shows only in the footer.
  EXPECT_EQ(commissionRecordsLayout(s), (CommissionSectionLayout{B::progress, F::none}));
  s.isLoadingRecords = false;
  EXPECT_EQ(commissionRecordsLayout(s), (CommissionSectionLayout{B::empty, F::none}));
  s.records.push_back(DomainCommission{});
  s.hasMore = true;
  EXPECT_EQ(commissionRecordsLayout(s), (CommissionSectionLayout{B::rows, F::loadMoreButton}));
  s.isLoadingRecords = true;
  EXPECT_EQ(commissionRecordsLayout(s), (CommissionSectionLayout{B::rows, F::progress}));
  s.hasMore = false;
  // The loading flag is still set here, but with no more pages to fetch the footer stays empty.
  EXPECT_EQ(commissionRecordsLayout(s), (CommissionSectionLayout{B::rows, F::none}));
}

TEST(CommissionRecords, TheButtonAsksForOnePageAtATime) {
  int asked = 0;
  CommissionRecordsSection section([&] { ++asked; });
  panel_api::InviteState s;
  DomainCommission r;
  r.tradeNo = "T1";
  r.amount = 1.5;
  s.records = {r};
  s.hasMore = true;
  section.setState(s);
  EXPECT_EQ(section.body(), "rows");
  EXPECT_EQ(section.footer(), "loadMore");
  EXPECT_EQ(section.rows().at(0).toMap().value("tradeNo").toString(), "T1");
  // Asking for a page does not change the section's own state. The owner has to pass in a loading
  // state, and that is what makes the next press do nothing.
  section.loadMore();
  s.isLoadingRecords = true;
  section.setState(s);
  section.loadMore();  // the footer shows progress now
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(section.emptyText(), "No commission records");
  EXPECT_EQ(section.loadMoreText(), "Load More");
}

TEST(SettingsRows, EachItemKindIsDrawnAsItsRowKind) {
  // An item without a delegate counts as plain. The delegate alone decides the row kind, so
  // replacing it on the same item is enough for each case.
  SettingsListItem<int> item;
  EXPECT_EQ(settingsRowKindOf(item), SettingsRowKind::plain);
  item.delegate = InputItemDelegate{};
  EXPECT_EQ(settingsRowKindOf(item), SettingsRowKind::input);
  item.delegate = OptionsItemDelegate<int>{};
  EXPECT_EQ(settingsRowKindOf(item), SettingsRowKind::options);
  item.delegate = OpenPageItemDelegate{};
  EXPECT_EQ(settingsRowKindOf(item), SettingsRowKind::subPage);
  item.delegate = SwitchItemDelegate{};
  // The name is "switch" although the enumerator is switchRow, so names must go through the two
  // conversion functions.
  EXPECT_EQ(toString(settingsRowKindOf(item)), "switch");
  item.delegate = RadioItemDelegate<int>{};
  EXPECT_EQ(settingsRowKindOf(item), SettingsRowKind::radio);
  // Each kind must survive the trip to its name and back. A new kind has to be added to this list
  // by hand to be covered.
  for (SettingsRowKind k :
       {SettingsRowKind::plain, SettingsRowKind::input, SettingsRowKind::options,
        SettingsRowKind::subPage, SettingsRowKind::switchRow, SettingsRowKind::radio})
    EXPECT_EQ(settingsRowKindFromName(toString(k)), k);
}

TEST(Switchers, TheEntranceGrowsFromSevenTenthsAndFadesIn) {
  EXPECT_DOUBLE_EQ(entranceScale(0), 0.7);
  EXPECT_DOUBLE_EQ(entranceScale(1), 1.0);
  // A linear entrance would be at 0.85 halfway through, so a larger scale shows that it starts
  // fast and slows down.
  EXPECT_GT(entranceScale(0.5), 0.7 + 0.3 * 0.5);  // decelerating
  EXPECT_DOUBLE_EQ(entranceOpacity(0), 0);
  EXPECT_DOUBLE_EQ(entranceOpacity(1), 1);
}

}  // namespace
}  // namespace vusk::ui
