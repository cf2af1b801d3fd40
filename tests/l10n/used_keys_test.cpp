// Every text the code asks for by key must be in the catalogue: a missing key does not fail at
// run time, it silently shows the English default in every language.
#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

#include "l10n_test_support.h"

namespace vusk {
namespace {

QSet<QString> catalogueKeys() {
  QSet<QString> keys;
  for (const auto& row : test::readTsv(QStringLiteral(VUSK_L10N_TABLE))) keys.insert(row.front());
  return keys;
}

TEST(UsedKeysTest, EveryKeyTheCodeAsksForIsCatalogued) {
  const QSet<QString> keys = catalogueKeys();
  ASSERT_FALSE(keys.isEmpty());
  static const QRegularExpression call(QStringLiteral(R"(userMessage\(\s*"([A-Za-z0-9_]+)\")"));
  int seen = 0;
  QStringList missing;
  QDirIterator it(QStringLiteral(VUSK_APP_SOURCES),
                  {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    for (auto m = call.globalMatch(text); m.hasNext();) {
      const QString key = m.next().captured(1);
      ++seen;
      if (!keys.contains(key)) missing << key + QStringLiteral(" (") + path + u')';
    }
  }
  EXPECT_GT(seen, 0);
  EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

}  // namespace
}  // namespace vusk
