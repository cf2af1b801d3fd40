// Settings rows: what a tap does for each delegate, the dialogs' answers (dismissing still calls
// onChanged once, with none), the list editor's replace-first rule, the separator join, the
// adaptive sheet's width rule, the refresh guard and the guarded back action.

#include "foundation/settings_list_items.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/await.h"
#include "support/dialog_recorder.h"

namespace vusk {
namespace {

// Also asks a text dialog's validator about "bad", as typing it would.
class Navigator : public test::DialogRecorder {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool full) override {
    if (content.kind == QLatin1String("textInput")) {
      auto* v = qobject_cast<TextValidatorObject*>(
          content.properties.value("validator").value<QObject*>());
      if (v) validation = v->validate(QStringLiteral("bad"));
    }
    return DialogRecorder::pushDialog(std::move(content), full);
  }
  QString validation;
};

TEST(SettingsListItem, ATapFlipsTheSwitchValue) {
  std::vector<bool> changes;
  SettingsListItem<> item;
  item.delegate = SwitchItemDelegate{true, [&](bool v) { changes.push_back(v); }};
  test::awaitTask(item.tap());
  EXPECT_EQ(changes, (std::vector<bool>{false}));
  EXPECT_TRUE(item.showsSwitch());
  SettingsListItem<> silent;
  silent.delegate = SwitchItemDelegate{true, nullptr};
  test::awaitTask(silent.tap());  // no onChanged: nothing
}

TEST(SettingsListItem, OptionsDialogAnswersReachOnChangedOnce) {
  Navigator nav;
  struct Case {
    std::optional<QVariant> answer;
    std::optional<int> result;
  };
  const std::vector<Case> cases = {
      {QVariant(2), 30}, {std::nullopt, std::nullopt}, {QVariant(7), std::nullopt}};
  for (const auto& c : cases) {
    std::vector<std::optional<int>> got;
    SettingsListItem<int> item;
    item.delegate = OptionsItemDelegate<int>{"Port",
                                             {10, 20, 30},
                                             [](const int& v) { return QString::number(v); },
                                             20,
                                             [&](std::optional<int> v) { got.push_back(v); }};
    nav.answers = {c.answer};
    test::awaitTask(item.tap());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], c.result);
  }
  EXPECT_EQ(nav.shown[0].kind, "options");
  EXPECT_EQ(nav.shown[0].properties.value("options").toStringList(),
            (QStringList{"10", "20", "30"}));
  EXPECT_EQ(nav.shown[0].properties.value("currentIndex").toInt(), 1);
}

TEST(SettingsListItem, InputDialogValidatesAndDismissGivesNone) {
  Navigator nav;
  std::vector<std::optional<QString>> got;
  SettingsListItem<> item;
  item.delegate =
      InputItemDelegate{"Port", "7890", [&](std::optional<QString> v) { got.push_back(v); },
                        [](const QString& t) -> std::optional<QString> {
                          if (t == QLatin1String("bad")) return QStringLiteral("Not a port");
                          return std::nullopt;
                        },
                        "7890"};
  nav.answers = {QVariant(QStringLiteral("1080")), std::nullopt};
  test::awaitTask(item.tap());
  test::awaitTask(item.tap());
  EXPECT_EQ(got, (std::vector<std::optional<QString>>{QStringLiteral("1080"), std::nullopt}));
  EXPECT_EQ(nav.validation, "Not a port");
  EXPECT_EQ(nav.shown[0].properties.value("resetText").toString(), "7890");
  EXPECT_TRUE(nav.shown[0].properties.value("validateOnEdit").toBool());
}

TEST(SettingsListItem, OtherDelegatesAndThePlainTap) {
  int opened = 0, tapped = 0;
  SettingsListItem<> page;
  page.delegate = OpenPageItemDelegate{"About", [&] { ++opened; }, false};
  SettingsListItem<> plain;
  plain.onTap = [&] { ++tapped; };
  test::awaitTask(page.tap());
  test::awaitTask(plain.tap());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(tapped, 1);
  EXPECT_EQ(kOpenPageTransition, Millis(300));
}

TEST(ListEditor, EditReplacesTheFirstEqualEntryAndAddAppends) {
  Navigator nav;
  struct Case {
    std::optional<QString> item;
    std::optional<QVariant> answer;
    std::optional<QStringList> result;  // none: onChanged not called
  };
  const QStringList items = {"a.com", "b.com", "a.com"};
  const std::vector<Case> cases = {
      {QStringLiteral("a.com"), QVariant(QStringLiteral("c.com")),
       QStringList{"c.com", "b.com", "a.com"}},
      {std::nullopt, QVariant(QStringLiteral("d.com")),
       QStringList{"a.com", "b.com", "a.com", "d.com"}},
      {QStringLiteral("b.com"), std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<QStringList> got;
    ListEditorTile tile{"Bypass", items, std::nullopt, [&](QStringList l) { got = l; }, {}, {}};
    nav.answers = {c.answer};
    test::awaitTask(editListEditorItem(tile, c.item));
    EXPECT_EQ(got, c.result);
  }
  EXPECT_EQ(nav.shown[0].properties.value("fieldLabel").toString(), "Value");
  EXPECT_TRUE(nav.shown[0].properties.value("required").toBool()) << "the labelled form";
  EXPECT_EQ(nav.shown[0].properties.value("value").toString(), "a.com");
  EXPECT_EQ(nav.shown[1].properties.value("value").toString(), "");
}

// Both text dialogs send one content shape; the view reads "hasDefault" and "required".
TEST(TextInputDialogContent, ThePlainAndTheLabelledFormShareOneShape) {
  struct Case {
    DialogContent content;
    bool hasDefault, required;
    QString resetText, label;
  };
  const std::vector<Case> cases = {
      {textInputDialogContent("Port", "7891", "7890", QString(), nullptr), true, false, "7890", ""},
      {textInputDialogContent("DNS", "", QString(), "DNS", nullptr), false, false, "", "DNS"},
      {textInputDialogContent(TextInputDialogFields{
           .title = "Tag", .value = QString(), .defaultValue = QString(), .fieldLabel = QString()}),
       true, false, "", ""},
      {labeledInputDialogContent("Add", QString(), QString(), nullptr), false, true, "", "Value"},
      {labeledInputDialogContent("Add", "Domain", "a.com", nullptr), false, true, "", "Domain"},
  };
  for (const Case& c : cases) {
    const QVariantMap& p = c.content.properties;
    const QString title = p.value("title").toString();
    EXPECT_EQ(c.content.kind, "textInput");
    EXPECT_EQ(p.value("hasDefault").toBool(), c.hasDefault) << title.toStdString();
    EXPECT_EQ(p.value("required").toBool(), c.required) << title.toStdString();
    EXPECT_EQ(p.value("resetText").toString(), c.resetText) << title.toStdString();
    EXPECT_EQ(p.value("fieldLabel").toString(), c.label) << title.toStdString();
    EXPECT_TRUE(p.value("validateOnEdit").toBool());
    EXPECT_TRUE(p.contains("validator") && p.contains("value"));
  }
}

TEST(ListEditor, TheCheckRefusesDuplicatesAfterTheOwnersValidator) {
  ListEditorTile tile{"Bypass",
                      {"a.com", "b.com"},
                      std::nullopt,
                      {},
                      [](const QString& t) -> std::optional<QString> {
                        if (t.contains(' ')) return QStringLiteral("No spaces");
                        return std::nullopt;
                      },
                      {}};
  struct Case {
    std::optional<QString> editing;
    QString text;
    std::optional<QString> refusal;
  };
  const QString exists = QStringLiteral("Current Value already exists");
  const std::vector<Case> cases = {
      {std::nullopt, "a.com", exists},                   // adding a listed text
      {std::nullopt, "c.com", std::nullopt},             // adding a new one
      {QStringLiteral("a.com"), "a.com", std::nullopt},  // confirming an edit unchanged
      {QStringLiteral("b.com"), "a.com", exists},        // editing into another entry
      {std::nullopt, "a .com", QStringLiteral("No spaces")},
      {std::nullopt, "", std::nullopt},  // the dialog itself refuses an empty text
  };
  for (const auto& c : cases)
    EXPECT_EQ(listEditorCheck(tile, c.editing)(c.text), c.refusal) << c.text.toStdString();
  // The owner's message wins over the duplicate one.
  tile.validator = [](const QString&) { return std::optional<QString>(QStringLiteral("Owner")); };
  EXPECT_EQ(listEditorCheck(tile, std::nullopt)(QStringLiteral("a.com")), QStringLiteral("Owner"));
}

TEST(ListEditor, TheDialogRunsTheCheckAndAVanishedEntryChangesNothing) {
  Navigator nav;
  std::optional<QStringList> got;
  ListEditorTile tile{"Bypass", {"a.com", "bad"}, std::nullopt, [&](QStringList l) { got = l; }, {},
                      {}};
  nav.answers = {QVariant(QStringLiteral("c.com"))};
  test::awaitTask(editListEditorItem(tile, QStringLiteral("gone.com")));
  EXPECT_EQ(got, (QStringList{"a.com", "bad"}));
  // The navigator typed "bad", which is listed and not the entry being edited.
  EXPECT_EQ(nav.validation, "Current Value already exists");
}

TEST(ListEditor, MovesCountTheNewIndexAfterTheRemovalAndDeletesTakeTheFirstEqual) {
  const QStringList items = {"a", "b", "c", "d"};
  struct Case {
    int from, to;
    QStringList result;
  };
  const std::vector<Case> cases = {
      {0, 2, {"b", "c", "a", "d"}},  // two places down: "c" sits at 1 once "a" is out
      {3, 0, {"d", "a", "b", "c"}}, {1, 1, {"a", "b", "c", "d"}},
      {0, 9, {"b", "c", "d", "a"}}, {7, 0, {"a", "b", "c", "d"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(withListItemMoved(items, c.from, c.to), c.result) << c.from << "->" << c.to;
  EXPECT_EQ(withListItemDeleted({"x", "y", "x"}, "x"), (QStringList{"y", "x"}));
  EXPECT_EQ(withListItemDeleted({"x"}, "z"), (QStringList{"x"}));
  EXPECT_EQ(withListItemDeleted({"x"}, "x"), QStringList{});
}

TEST(SettingsListItem, RadioRowPicksItsOwnValue) {
  std::vector<int> picks;
  SettingsListItem<int> item;
  item.delegate = RadioItemDelegate<int>{3, 5, [&](int v) { picks.push_back(v); }};
  test::awaitTask(item.tap());
  EXPECT_EQ(picks, std::vector<int>{3});
  EXPECT_FALSE(std::get<RadioItemDelegate<int>>(item.delegate).selected());
  SettingsListItem<int> silent;
  silent.delegate = RadioItemDelegate<int>{3, 3, nullptr};
  test::awaitTask(silent.tap());
}

TEST(OptionPickerDialog, MarksTheSelectedOptionAndMapsTheAnswer) {
  OptionPickerDialog<QString> d{
      "Mode", {"a", "b", "c"}, [](const QString& s) { return s.toUpper(); }, QStringLiteral("c")};
  const DialogContent c = d.content();
  EXPECT_EQ(c.properties.value("options").toStringList(), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(c.properties.value("currentIndex").toInt(), 2);
  EXPECT_EQ(d.optionOf(QVariant(1)), QStringLiteral("b"));
  EXPECT_EQ(d.optionOf(std::nullopt), std::nullopt);
  EXPECT_EQ(d.optionOf(QVariant(3)), std::nullopt);
  EXPECT_EQ(d.optionOf(QVariant(QStringLiteral("x"))), std::nullopt);
  d.selected.reset();
  EXPECT_EQ(d.content().properties.value("currentIndex").toInt(), -1);
}

TEST(SharedPieces, RefreshWhileOneRunsIsIgnoredAndAThrowStillClearsTheMark) {
  VirtualClock clock;
  RefreshGuard guard;
  int runs = 0;
  auto slow = [&]() -> QCoro::Task<void> {
    ++runs;
    co_await clock.sleep(std::chrono::milliseconds(100));
  };
  auto first = guard.runRefresh(slow);
  EXPECT_TRUE(guard.refreshing());
  EXPECT_FALSE(test::awaitTask(guard.runRefresh(slow)));
  clock.advance(std::chrono::milliseconds(100));
  EXPECT_TRUE(test::awaitTask(std::move(first)));
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(guard.refreshing());
  auto failing = []() -> QCoro::Task<void> {
    throw std::runtime_error("offline");
    co_return;
  };
  EXPECT_THROW(test::awaitTask(guard.runRefresh(failing)), std::runtime_error);
  EXPECT_FALSE(guard.refreshing());
}

TEST(TextValidatorObject, AFailingValidatorRefusesTheText) {
  const TextValidatorObject none(nullptr);
  EXPECT_TRUE(none.validate(QStringLiteral("x")).isEmpty());
  const TextValidatorObject ok([](const QString&) { return std::optional<QString>(); });
  EXPECT_TRUE(ok.validate(QStringLiteral("x")).isEmpty());
  const TextValidatorObject throwsStd(
      [](const QString&) -> std::optional<QString> { throw std::runtime_error("broken rule"); });
  EXPECT_FALSE(throwsStd.validate(QStringLiteral("x")).isEmpty());
  const TextValidatorObject throwsOther([](const QString&) -> std::optional<QString> { throw 7; });
  EXPECT_FALSE(throwsOther.validate(QStringLiteral("x")).isEmpty());
}

}  // namespace
}  // namespace vusk
