/*
 * Checks that an export is written to disk and that the desktop save dialog leads there. The
 * dialog tests start a save, find the open Qt dialog among the top-level windows, close it from
 * code, and then await the task for the chosen path or none.
 */
#include "file_save_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>

#include "support/await.h"
#include "support/temp_root.h"

namespace vusk::runner {
namespace {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray contentOf(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pathIn(const test::TempRoot& root, const char* name) {
  return QString::fromStdString((root / name).string());
}

TEST(WriteExportFileTest, WritesAndAFailureKeepsWhatWasThere) {
  test::TempRoot root;
  const QString path = pathIn(root, "bundle.zip");
  writeExportFile(path, "first");
  EXPECT_EQ(contentOf(path), "first");
  writeExportFile(path, "second");
  EXPECT_EQ(contentOf(path), "second");
  // The folder does not exist, so the write has to throw; the earlier file must keep its content.
  EXPECT_THROW(writeExportFile(pathIn(root, "missing/bundle.zip"), "x"), std::runtime_error);
  EXPECT_EQ(contentOf(path), "second");
}

// Runs the event loop up to 100 times, since the dialog may appear only after some events, and
// gives null if none became visible.
QFileDialog* openDialog() {
  for (int i = 0; i < 100; ++i) {
    QCoreApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

TEST(DesktopFileSaveDialogTest, AcceptingTheSuggestionSavesThereAndCancelGivesNone) {
  test::TempRoot root;
  DesktopFileSaveDialog saver;
  {
    auto saving = saver.saveFile("Tolvi_2026-12-26.zip", pathIn(root, ""), "zip bytes");
    QFileDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    // done is protected in QFileDialog but public in QDialog, so the call goes through the base;
    // being virtual, it still runs the dialog's own version.
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    EXPECT_EQ(test::awaitTask(std::move(saving)),
              std::optional<QString>(pathIn(root, "Tolvi_2026-12-26.zip")));
    EXPECT_EQ(contentOf(pathIn(root, "Tolvi_2026-12-26.zip")), "zip bytes");
  }
  {
    auto saving = saver.saveFile("Tolvi_2026-12-27.zip", pathIn(root, ""), "other");
    QFileDialog* dialog = openDialog();
    ASSERT_TRUE(dialog);
    static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
    EXPECT_EQ(test::awaitTask(std::move(saving)), std::nullopt);
    EXPECT_FALSE(QFile::exists(pathIn(root, "Tolvi_2026-12-27.zip")));
  }
}

}  // namespace
}  // namespace vusk::runner
