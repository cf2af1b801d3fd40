#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include "l10n/app_locale.h"
#include "l10n/message_lookup.h"

namespace vusk::test {

// One row of a tab-separated test-data file, with the table's escapes (\n, \t, \\) undone.
using TsvRow = QStringList;

inline QString unescapeTsvCell(const QString& cell) {
  QString out;
  for (qsizetype i = 0; i < cell.size(); ++i) {
    if (cell[i] == u'\\' && i + 1 < cell.size()) {
      const QChar n = cell[++i];
      out += n == u'n' ? QChar(u'\n') : n == u't' ? QChar(u'\t') : n;
    } else {
      out += cell[i];
    }
  }
  return out;
}

// Reads a tab-separated file with a header line; every row must have the header's width.
inline QList<TsvRow> readTsv(const QString& path, QStringList* header = nullptr) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  QList<TsvRow> rows;
  if (lines.isEmpty()) {
    ADD_FAILURE() << "empty file " << path.toStdString();
    return rows;
  }
  const QStringList head = lines.front().split(u'\t');
  if (header != nullptr) {
    *header = head;
  }
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QStringList cells = lines[i].split(u'\t');
    EXPECT_EQ(cells.size(), head.size()) << path.toStdString() << " line " << i + 1;
    for (QString& cell : cells) {
      cell = unescapeTsvCell(cell);
    }
    rows.append(cells);
  }
  return rows;
}

inline QString testData(const char* name) {
  return QStringLiteral(VUSK_L10N_TESTDATA "/") + QString::fromLatin1(name);
}

// Every test starts from the state of a fresh process: no default locale, no catalogue
// registered with the lookup, no current accessor. Built catalogues stay built.
class L10nFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    detail::resetMessageLookupForTesting();
    detail::resetCurrentAppMessagesForTesting();
  }
  void TearDown() override {
    detail::resetMessageLookupForTesting();
    detail::resetCurrentAppMessagesForTesting();
  }
  static std::shared_ptr<const AppMessages> load(const QString& tag) {
    return loadMessagesForConfig(tag);
  }
};

}  // namespace vusk::test
