// The self-update rules that need no peer: version reading and order, the panel's version text,
// the Windows entry choices, the installer tests of links, headers and bodies, the download's
// file name, the refreshed state's choice, the shell's result range and the progress line.

#include <gtest/gtest.h>

#include "foundation/user_messages.h"
#include "shell/update/update_check.h"
#include "shell/update/update_rules.h"
#include "support/log_capture.h"

namespace vusk::update {
namespace {

using board::UpdatePlatformInfo;
using board::UpdateRichConfig;

// Parses both texts and compares the resulting tags, so a positive result means a is the newer
// one. The unparsable flag of each parse is dropped here.
int order(const QString& a, const QString& b) {
  return compareVersionTags(parseVersionTag(a).tag, parseVersionTag(b).tag);
}

// Pins which spellings count as the same version and which side of a pair is newer. The
// comparison's result is reduced to -1, 0 or 1 before the check, so its magnitude is left open.
TEST(UpdateVersions, OrderOfVersionTexts) {
  struct Case {
    const char* a;
    const char* b;
    int expected;  // sign of a against b
  };
  // Missing parts count as zero, a leading v or V and a + build part are ignored, and full-width
  // digits and invisible characters are read through. A pre-release such as rc1 sorts below the
  // plain version, while an unknown suffix such as -foo changes nothing. Pre-release texts compare
  // as text: in beta.10 against beta.2 the character 1 sorts before 2, so beta.10 is the older
  // one.
  const Case cases[] = {
      {"v1.2.3", "1.2.3", 0},
      {"1.2", "1.2.0", 0},
      {"1.10", "1.9", 1},
      {"1.2.3", "1.2.3-rc1", 1},
      {"1.2.3-rc.2", "1.2.3-beta.9", 1},
      {"1.2.3-beta.10", "1.2.3-beta.2", -1},
      {"1.2.3-4", "1.2.3", 1},
      {"1.0-foo", "1.0", 0},
      {"１.２", "1.2", 0},
      {"1.\u200B2\uFEFF", "1.2", 0},
      {"V2.0.0+77", "2.0.0", 0},
      {"1.0-Beta.2", "1.0-Beta.2", 0},
  };
  for (const Case& c : cases) {
    const int got = order(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.a << " vs " << c.b;
  }
  // A purely numeric suffix is a fourth number, not a pre-release. That is why 1.2.3-4 ranks above
  // 1.2.3, whose missing fourth part counts as zero.
  EXPECT_EQ(parseVersionTag(QStringLiteral("1.2.3-4")).tag.numbers,
            (std::vector<qint64>{1, 2, 3, 4}));
  // The pre-release text keeps the case it was written in.
  EXPECT_EQ(parseVersionTag(QStringLiteral("1.0-Beta.2")).tag.preRelease, QStringLiteral("Beta.2"));
  // The first argument is the current version and the second the latest, and true means the latest
  // is newer. Equal versions give false.
  EXPECT_TRUE(compareVersions(QStringLiteral("1.9"), QStringLiteral("1.10")));
  EXPECT_FALSE(compareVersions(QStringLiteral("1.2.3"), QStringLiteral("v1.2.3")));
}

// Text without a readable version falls back to the single number 0, so it can't pass for an
// update: 1.0.0 against latest gives false. An empty text gets the same treatment without a log
// line.
TEST(UpdateVersions, UnparsableTextIsLoggedButTheEmptyTextIsNot) {
  vusk::test::AppLogCapture log;
  const ParsedVersion none = parseVersionTag(QStringLiteral("latest"));
  EXPECT_TRUE(none.unparsable);
  EXPECT_EQ(none.tag.numbers, std::vector<qint64>{0});
  EXPECT_FALSE(compareVersions(QStringLiteral("1.0.0"), QStringLiteral("latest")));
  // The bare parse above also runs inside the capture, so a count of one shows that the comparison
  // writes the line and parsing alone does not.
  ASSERT_EQ(log.count(QStringLiteral("[update] 版本号无法解析")), 1) << log.joined().toStdString();
  EXPECT_TRUE(
      log.contains(QStringLiteral("[update] 版本号无法解析,本次比较可能失真: "
                                  "latest=\"latest\"(不可解析) current=\"1.0.0\"(ok)")));

  log.clear();
  // An empty text isn't flagged as unparsable and still ranks below 0.1, so with no current
  // version known any such release reads as newer.
  EXPECT_FALSE(parseVersionTag(QString()).unparsable);
  EXPECT_TRUE(compareVersions(QString(), QStringLiteral("0.1")));
  EXPECT_EQ(log.count(QStringLiteral("[update]")), 0);
}

TEST(UpdateVersions, PanelVersionText) {
  EXPECT_EQ(normalizePanelVersion(QStringLiteral("3.0.0.7+88")), QStringLiteral("3.0.0"));
  EXPECT_EQ(normalizePanelVersion(QStringLiteral("2.1")), QStringLiteral("2.1.0"));
  EXPECT_EQ(normalizePanelVersion(QStringLiteral("V1.2")), QStringLiteral("1.2.0"));
  EXPECT_EQ(normalizePanelVersion(QStringLiteral("1.2.3-beta")), QStringLiteral("1.2.3"));
  EXPECT_EQ(normalizePanelVersion(QStringLiteral("  ")), QString());
}

TEST(UpdateEntries, PanelAnswerGivesAnEntryOnlyForWebLinks) {
  PanelVersionMap answer{
      {QStringLiteral("windows_version"), QStringLiteral("2.1")},
      {QStringLiteral("windows_download_url"), QStringLiteral(" ftp://dl.example/setup.exe ")}};
  // The version is usable, so the ftp link alone is the reason there is no entry.
  EXPECT_FALSE(platformUpdateEntry(answer));
  // The spaces around the link are trimmed before it is tested and stored.
  answer[QStringLiteral("windows_download_url")] = QStringLiteral(" http://dl.example/setup.exe ");
  const auto entry = platformUpdateEntry(answer);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->version, QStringLiteral("2.1.0"));
  EXPECT_EQ(entry->url, QStringLiteral("http://dl.example/setup.exe"));
  // The answer carries neither a force flag nor a checksum, so the entry is optional and has no
  // hash.
  EXPECT_FALSE(entry->force);
  EXPECT_FALSE(entry->sha256);
  // A good link without a version gives no entry either.
  answer.erase(QStringLiteral("windows_version"));
  EXPECT_FALSE(platformUpdateEntry(answer));
}

TEST(UpdateEntries, TheNewerEntryWinsAndATieKeepsTheRemoteOne) {
  const UpdatePlatformInfo remote{QStringLiteral("2.0.0"), QStringLiteral("https://oss/a.exe"),
                                  true, QStringLiteral("ab")};
  // Every field but the version differs from the remote entry, so the equality checks below show
  // which whole entry was returned. A mix of fields from both would fail them.
  UpdatePlatformInfo panel{QStringLiteral("2.0.0"), QStringLiteral("https://panel/b.exe"), false,
                           std::nullopt};
  EXPECT_EQ(newerPlatformEntry(remote, panel), remote);
  // One patch step is enough to move the choice to the panel, even though this drops the remote
  // entry's force flag and checksum.
  panel.version = QStringLiteral("2.0.1");
  EXPECT_EQ(newerPlatformEntry(remote, panel), panel);
  EXPECT_EQ(newerPlatformEntry(std::nullopt, panel), panel);
  EXPECT_EQ(newerPlatformEntry(remote, std::nullopt), remote);
  EXPECT_FALSE(newerPlatformEntry(std::nullopt, std::nullopt));
}

TEST(UpdateEntries, WindowsEntryByKeyOrAlias) {
  UpdateRichConfig section;
  // The macos entry has the higher version and comes first, yet the Win64 alias is chosen: the
  // platform decides here, not the number.
  section.platforms = {{QStringLiteral("macos"), {QStringLiteral("9.0"), {}, false, {}}},
                       {QStringLiteral("Win64"), {QStringLiteral("2.0"), {}, false, {}}}};
  ASSERT_TRUE(latestPlatformEntry(section));
  EXPECT_EQ(latestPlatformEntry(section)->version, QStringLiteral("2.0"));
  // The exact key is appended after the alias and still supplies the entry, so the list order
  // doesn't settle it.
  section.platforms.push_back({QStringLiteral("windows"), {QStringLiteral("3.0"), {}, false, {}}});
  EXPECT_EQ(latestPlatformEntry(section)->version, QStringLiteral("3.0"));
  section.platforms = {{QStringLiteral("android"), {QStringLiteral("1.0"), {}, false, {}}}};
  EXPECT_FALSE(latestPlatformEntry(section));
  // Names are trimmed and lower-cased before the alias lookup. A name without an alias comes back
  // in lower case instead of being refused.
  EXPECT_EQ(normalizePlatformName(QStringLiteral(" Darwin ")), QStringLiteral("macos"));
  EXPECT_EQ(normalizePlatformName(QStringLiteral("Haiku")), QStringLiteral("haiku"));
}

TEST(UpdateInstallerChecks, HeadersLinksAndShellResults) {
  struct Case {
    std::optional<QString> disposition;
    std::optional<QString> type;
    bool expected;
  };
  // A file name in the disposition is judged by its extension, whatever its case, and also in the
  // encoded filename* form. Without a file name, as with inline, the content type decides, and its
  // parameters after the semicolon are ignored. With neither header the response isn't taken for
  // an installer.
  const Case cases[] = {
      {QStringLiteral("attachment; filename*=UTF-8''Setup.EXE"), std::nullopt, true},
      {QStringLiteral("attachment; filename=\"notes.txt\""), QStringLiteral("text/plain"), false},
      {std::nullopt, QStringLiteral("text/html"), false},
      {std::nullopt, QStringLiteral("application/octet-stream; charset=binary"), true},
      {std::nullopt, QStringLiteral("application/json"), false},
      {std::nullopt, std::nullopt, false},
      {QStringLiteral("inline"), QStringLiteral("application/x-msi"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(isInstallerResponse(c.disposition, c.type), c.expected)
        << c.disposition.value_or(QStringLiteral("-")).toStdString() << " / "
        << c.type.value_or(QStringLiteral("-")).toStdString();

  // The extension is read from the path, so the query behind .MSI doesn't hide it.
  EXPECT_TRUE(hasInstallerExtension(QStringLiteral("https://dl.example/a/Setup.MSI?x=1")));
  EXPECT_FALSE(hasInstallerExtension(QStringLiteral("https://dl.example/download")));
  // The Windows shell reports a successful launch with a value above 32, so 32 itself is still a
  // failure.
  EXPECT_FALSE(shellResultSucceeded(32));
  EXPECT_TRUE(shellResultSucceeded(33));
}

// Known signatures pass, and so does data that can't be read as text. Readable text, pages, JSON
// and empty or blank bodies are refused.
TEST(UpdateInstallerChecks, BodiesThatReadAsInstallersOrPages) {
  struct Case {
    QByteArray head;
    bool expected;
    const char* what;
  };
  // This is 480 bytes of text followed by the first two bytes of a three-byte character, as
  // happens when the head of a body is cut at a fixed length. Such a cut must still read as text,
  // unlike the broken sequence in the invalid utf-8 case.
  QByteArray cutUtf8 = QByteArray("plain notes ").repeated(40) + QByteArray("\xE4\xB8", 2);
  // Explicit lengths are given where the bytes contain a NUL, because QByteArray would otherwise
  // stop at it and lose the rest of the sample.
  const Case cases[] = {
      {QByteArray("MZ\x90\x00", 4), true, "executable"},
      {QByteArray("PK\x03\x04rest", 8), true, "zip"},
      {QByteArray("!<arch>\ndebian", 14), true, "ar"},
      {QByteArray("  \n<!DOCTYPE html>"), false, "html"},
      {QByteArray("\xEF\xBB\xBF{\"a\":1}"), false, "json with bom"},
      {QByteArray("\xFF\xFEh\0i\0", 6), false, "utf-16"},
      {QByteArray("plain text"), false, "text"},
      {cutUtf8, false, "text cut inside a character"},
      {QByteArray("abc\x01\x02", 5), true, "control bytes"},
      {QByteArray("\xC3\x28"
                  "zz text",
                  9),
       true, "invalid utf-8"},
      {QByteArray(), false, "empty"},
      {QByteArray(" \r\n\t"), false, "blank"},
  };
  for (const Case& c : cases) EXPECT_EQ(looksLikeInstaller(c.head), c.expected) << c.what;
}

TEST(UpdateInstallerChecks, FileNamesAndExtensions) {
  const QString p = QStringLiteral("/tmp/vusk-update/update_download");
  // The result in these cases is just an extension in lower case, to be added to the path, not a
  // full file name. It comes from the disposition first, then from the content type, with .exe as
  // the fallback.
  EXPECT_EQ(updateFileName(QStringLiteral("attachment; filename=setup.exe"), std::nullopt, p),
            QStringLiteral(".exe"));
  EXPECT_EQ(updateFileName(QStringLiteral("attachment; filename*=UTF-8''Vusk%20Setup.MSI"),
                           std::nullopt, p),
            QStringLiteral(".msi"));
  EXPECT_EQ(updateFileName(std::nullopt, QStringLiteral("application/x-apple-diskimage"), p),
            QStringLiteral(".dmg"));
  EXPECT_EQ(updateFileName(std::nullopt, std::nullopt, p), QStringLiteral(".exe"));
  // A path that already ends in .exe needs nothing added, so there is no value.
  EXPECT_FALSE(updateFileName(std::nullopt, std::nullopt, p + QStringLiteral(".exe")));

  // The name keeps letters, digits, ".", "_" and "-"; nothing else reaches the path.
  EXPECT_EQ(downloadFileNameFor(QStringLiteral("https://h/download?x=/y")),
            QStringLiteral("update_download"));
  // The name is update_ plus the last segment of the URL's path. The query doesn't count, which is
  // why the slash in x=/y above didn't start a new segment.
  EXPECT_EQ(downloadFileNameFor(QStringLiteral("https://h/a/Setup-1.2_x64.exe")),
            QStringLiteral("update_Setup-1.2_x64.exe"));
  // Percent escapes are not decoded: each % becomes _ and the 2F behind it stays, so no slash can
  // appear in the name.
  EXPECT_EQ(downloadFileNameFor(QStringLiteral("https://h/a/..%2F..%2Fevil:exe")),
            QStringLiteral("update_.._2F.._2Fevil_exe"));
  // A segment made of dots alone has them replaced too, although dots inside a longer name are
  // kept.
  EXPECT_EQ(downloadFileNameFor(QStringLiteral("https://h/a/..")), QStringLiteral("update___"));
  EXPECT_EQ(downloadFileNameFor(QStringLiteral("https://h/a\\b c.exe")),
            QStringLiteral("update_a_b_c.exe"));
  // An empty last segment leaves the bare prefix, which is still a usable file name.
  EXPECT_EQ(downloadFileNameFor(QStringLiteral("https://h/")), QStringLiteral("update_"));
}

TEST(UpdateState, CopyRuleAndRefreshedChoice) {
  UpdateCheckState s;
  s.latestVersion = QStringLiteral("2.0");
  s.updateUrl = QStringLiteral("https://a");
  s.errorKind = UpdateCheckFailure::unknown;
  s.errorMessage = QStringLiteral("x");
  // A copy keeps the fields that aren't named, except the error: its kind and message are cleared
  // unless they are passed again. Starting a new check this way removes the previous failure from
  // view.
  const UpdateCheckState c = s.copyWith({.isChecking = true});
  EXPECT_TRUE(c.isChecking);
  EXPECT_EQ(c.latestVersion, s.latestVersion);
  EXPECT_EQ(c.updateUrl, s.updateUrl);
  EXPECT_FALSE(c.errorKind);
  EXPECT_FALSE(c.errorMessage);
  EXPECT_EQ(toString(UpdateCheckFailure::noPlatformInfo),
            QStringLiteral("UpdateCheckFailure.noPlatformInfo"));
  EXPECT_EQ(
      UpdateCheckException(UpdateCheckFailure::configNotReady, QStringLiteral("m")).toString(),
      QStringLiteral("UpdateCheckException(UpdateCheckFailure.configNotReady: m)"));

  // The refreshed state replaces the old one when it reports an update, has a link that isn't
  // blank and carries no error. The steps below start with a blank link, repair it, then add an
  // error.
  UpdateCheckState old;
  old.latestVersion = QStringLiteral("1.0");
  UpdateCheckState fresh;
  fresh.hasUpdate = true;
  fresh.updateUrl = QStringLiteral("  ");
  EXPECT_EQ(pickRefreshedUpdateState(fresh, old), old);
  fresh.updateUrl = QStringLiteral("https://x");
  EXPECT_EQ(pickRefreshedUpdateState(fresh, old), fresh);
  // The link is still good, so the error message alone sends the choice back to the old state.
  fresh.errorMessage = QStringLiteral("e");
  EXPECT_EQ(pickRefreshedUpdateState(fresh, old), old);
}

TEST(UpdateTexts, ProgressLineAndSanitizedErrors) {
  setUserMessageSource(nullptr);  // the English texts, whatever an earlier test installed
  // 0.456 is 45.6 percent and is rounded to 46; cutting it off would show 45.
  EXPECT_EQ(progressStatusText(0.456), QStringLiteral("Downloading update… 46%"));
  // A negative or NaN progress means no percentage can be given, so the line appears without one.
  EXPECT_EQ(progressStatusText(-1), QStringLiteral("Downloading update…"));
  EXPECT_EQ(progressStatusText(std::nan("")), QStringLiteral("Downloading update…"));
  // A message already written for the user passes through unchanged. The technical one below must
  // be replaced, but its replacement wording is left open.
  EXPECT_EQ(sanitizeErrorText(QStringLiteral("OSS 和面板里都没有 windows 的版本")),
            QStringLiteral("OSS 和面板里都没有 windows 的版本"));
  const QString technical = QStringLiteral("SocketException: Connection refused (errno = 111)");
  EXPECT_NE(sanitizeErrorText(technical), technical);
}

}  // namespace
}  // namespace vusk::update
