#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdlib>

#include "share_link_cases.h"

namespace vusk {
namespace {

// Lines longer than this stay out of the seed corpus: they would only slow the fuzzer down.
constexpr qsizetype kMaxCorpusLine = 4096;

// The fuzz target starts from the table's lines. Run with VUSK_WRITE_SHARE_LINK_CORPUS=1 to write
// the files after adding rows.
TEST(ShareLinkCorpus, HoldsEveryShortTableLine) {
  const QDir dir(QStringLiteral(VUSK_SHARE_LINK_CORPUS_DIR));
  const bool write = qEnvironmentVariableIntValue("VUSK_WRITE_SHARE_LINK_CORPUS") == 1;
  for (const auto& c : test::shareLinkCases()) {
    const QByteArray bytes = c.line.toUtf8();
    if (bytes.size() > kMaxCorpusLine) continue;
    QFile file(dir.filePath(QString::fromStdString(c.name)));
    if (write) {
      ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.name;
      file.write(bytes);
      continue;
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing corpus file " << c.name;
    EXPECT_EQ(file.readAll(), bytes) << c.name;
  }
}

}  // namespace
}  // namespace vusk
