#include "qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>

#include "support/await.h"
#include "support/test_language.h"
#include "ticket_image_picker.h"

namespace vusk::runner {
namespace {

QString qtWord() { return QCoreApplication::translate("QFileDialog", "Look in:"); }

void useLanguage(const char* tag) { test::useTestLanguage(tag); }

// Each test starts from the client's first start (no language loaded yet) and leaves nothing.
class QtTranslationsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::resetTestLanguage(); }
  void TearDown() override { test::resetTestLanguage(); }
};

TEST_F(QtTranslationsTest, QtsOwnWordsFollowEveryLanguageTheUserPicks) {
  useLanguage("zh_CN");
  QtTranslations texts;
  EXPECT_EQ(texts.installed(), QStringLiteral("zh_CN"));
  const QString chinese = qtWord();
  EXPECT_NE(chinese, QStringLiteral("Look in:"));

  struct Case {
    const char* language;
    const char* installed;  // empty: Qt's own English
  };
  for (const Case& c :
       {Case{"ru", "ru"}, Case{"ja", "ja"}, Case{"en", ""}, Case{"zh_CN", "zh_CN"}}) {
    useLanguage(c.language);
    EXPECT_EQ(texts.installed(), QString::fromLatin1(c.installed)) << c.language;
    if (*c.installed)
      EXPECT_NE(qtWord(), QStringLiteral("Look in:")) << c.language;
    else
      EXPECT_EQ(qtWord(), QStringLiteral("Look in:"));
  }
  EXPECT_EQ(qtWord(), chinese);
}

TEST_F(QtTranslationsTest, GoingAwayLeavesQtsEnglish) {
  useLanguage("ru");
  { QtTranslations texts; }
  EXPECT_EQ(qtWord(), QStringLiteral("Look in:"));
}

// The runner makes its translations before the client loads its first language (which tells no
// change): the open dialog still comes up in the client's language, its title the picture
// button's.
TEST_F(QtTranslationsTest, ThePictureDialogSpeaksTheLanguageLoadedAfterTheStart) {
  QtTranslations texts;
  EXPECT_TRUE(texts.installed().isEmpty());
  useLanguage("zh_CN");
  DesktopTicketImagePicker picker(&texts);
  auto picking = picker.pickImageFile();
  QFileDialog* dialog = nullptr;
  for (int i = 0; i < 100 && !dialog; ++i) {
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
  }
  ASSERT_TRUE(dialog);
  EXPECT_EQ(texts.installed(), QStringLiteral("zh_CN"));
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("上传图片"));
  auto* lookIn = dialog->findChild<QLabel*>(QStringLiteral("lookInLabel"));
  ASSERT_TRUE(lookIn);
  EXPECT_EQ(lookIn->text(), qtWord());
  EXPECT_NE(lookIn->text(), QStringLiteral("Look in:"));
  for (const QString& filter : dialog->nameFilters())
    EXPECT_FALSE(filter.contains(QStringLiteral("Images"))) << filter.toStdString();
  static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
  EXPECT_EQ(test::awaitTask(std::move(picking)), std::nullopt);
}

}  // namespace
}  // namespace vusk::runner
