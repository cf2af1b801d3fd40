#include <gtest/gtest.h>
#include <QRegularExpression>

#include "helper_client/helper_names.h"
#include "qt_print.h"

namespace vusk {
namespace {

// A helper auth key: 64 lowercase hexadecimal digits.
const QRegularExpression kKeyShape(QStringLiteral("^[0-9a-f]{64}$"));

TEST(HelperNames, ThisBuild) {
  EXPECT_EQ(helperNamePrefix(), "tolviclient");
  EXPECT_EQ(helperServiceName(), "tolviclientHelperService");
  EXPECT_EQ(helperPipePath(),
            "\\\\.\\pipe\\ProtectedPrefix\\Administrators\\tolviclientHelperService");
  EXPECT_EQ(helperServiceExeName(), "VuskHelperService");
  const uint16_t port = legacyHelperPort();
  EXPECT_GE(port, 47000);
  EXPECT_LE(port, 47799);
}

TEST(HelperNames, PrefixTable) {
  struct Case {
    QString word, prefix;
    uint16_t port;
  };
  // FNV-1a of "abc" is 0x1A47E90B = 440920331; 440920331 % 800 = 331.
  const Case cases[] = {{"9Lives", "vusk", 47890},
                        {"!!!", "vusk", 47890},
                        {"", "vusk", 47890},
                        {"A-b_C", "abc", 47331},
                        {"Vusk", "vusk", 47890}};
  for (const auto& c : cases) {
    EXPECT_EQ(helperNamePrefix(c.word), c.prefix) << c.word.toStdString();
    EXPECT_EQ(legacyHelperPort(helperNamePrefix(c.word)), c.port) << c.word.toStdString();
  }
}

TEST(HelperNames, ExecutableNameTable) {
  const std::pair<QString, QString> cases[] = {
      {"Tolvi", "TolviHelperService"},
      {"Tolvi2", "Tolvi2HelperService"},
      {"Tol vi", "VuskHelperService"},
      {QString::fromUtf16(u"托维 Tolvi"), "VuskHelperService"},
      {QString::fromUtf16(u"Tolvié"), "VuskHelperService"},
      {"Tol:vi", "VuskHelperService"},
      {"", "VuskHelperService"}};
  for (const auto& [name, exe] : cases)
    EXPECT_EQ(helperServiceExeName(name), exe) << name.toStdString();
}

TEST(HelperNames, DataDirectoryAndKeys) {
  EXPECT_EQ(windowsHelperDataDirectory({}, "svc"), "C:\\ProgramData\\svc");
  EXPECT_EQ(windowsHelperDataDirectory("D:\\Data", "svc"), "D:\\Data\\svc");
  EXPECT_EQ(toBackslashes("C:/Users/a/b"), "C:\\Users\\a\\b");
  QString first = newHelperAuthKey();
  for (int i = 0; i < 20; ++i) {
    const QString key = newHelperAuthKey();
    EXPECT_TRUE(kKeyShape.match(key).hasMatch()) << key.toStdString();
    EXPECT_NE(key, first);
  }
}

}  // namespace
}  // namespace vusk
