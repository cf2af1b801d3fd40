#include "shell/update/update_rules.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <array>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/user_messages.h"
#include "platform/shell.h"

namespace vusk::update {

namespace {

const QStringList kPreReleaseWords = {
    QStringLiteral("rc"),       QStringLiteral("alpha"), QStringLiteral("beta"),
    QStringLiteral("preview"),  QStringLiteral("pre"),   QStringLiteral("dev"),
    QStringLiteral("snapshot"), QStringLiteral("a"),     QStringLiteral("b")};

const QStringList kInstallerContentTypes = {
    QStringLiteral("application/vnd.android.package-archive"),
    QStringLiteral("application/octet-stream"),
    QStringLiteral("application/x-msdownload"),
    QStringLiteral("application/x-msi"),
    QStringLiteral("application/x-apple-diskimage"),
    QStringLiteral("application/x-debian-package"),
    QStringLiteral("application/vnd.debian.binary-package"),
    QStringLiteral("application/x-executable"),
    QStringLiteral("binary/octet-stream")};

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The leading run of letters, lower-cased.
QString leadingLetters(const QString& s) {
  QString out;
  for (QChar c : s) {
    if (!c.isLetter()) break;
    out += c.toLower();
  }
  return out;
}

QString extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return QString();
  return name.mid(dot);
}

bool endsWithInstallerExtension(const QString& lowerName) {
  return std::any_of(kInstallerExtensions.begin(), kInstallerExtensions.end(),
                     [&](const QString& e) { return lowerName.endsWith(e); });
}

}  // namespace

QString normalizeVersionInput(const QString& text) {
  QString out;
  out.reserve(text.size());
  const auto codePoints = text.toUcs4();
  for (char32_t cp : codePoints) {
    if (cp >= 0xFF10 && cp <= 0xFF19) {
      out += QChar(char16_t(u'0' + (cp - 0xFF10)));
    } else if (cp == 0xFF0E) {
      out += u'.';
    } else if (cp == 0x200B || cp == 0x200C || cp == 0x200D || cp == 0xFEFF || cp < 32) {
      continue;
    } else {
      out += QString::fromUcs4(&cp, 1);
    }
  }
  return out.trimmed();
}

ParsedVersion parseVersionTag(const QString& text) {
  const QString cleaned = normalizeVersionInput(text);
  QString s = cleaned;
  const qsizetype firstDigit = [&] {
    for (qsizetype i = 0; i < s.size(); ++i)
      if (isAsciiDigit(s[i])) return i;
    return qsizetype(-1);
  }();
  if (firstDigit > 0) s = s.mid(firstDigit);
  const qsizetype plus = s.indexOf(u'+');
  if (plus >= 0) s = s.left(plus);
  for (qsizetype i = 0; i + 1 < s.size(); ++i)
    if (s[i] == u'-' && isAsciiDigit(s[i + 1])) s[i] = u'.';
  QString preRelease;
  const qsizetype dash = s.indexOf(u'-');
  if (dash >= 0) {
    const QString candidate = s.mid(dash + 1);
    s = s.left(dash);
    if (kPreReleaseWords.contains(leadingLetters(candidate))) preRelease = candidate;
  }
  qsizetype end = 0;
  while (end < s.size() && (isAsciiDigit(s[end]) || s[end] == u'.')) ++end;
  std::vector<qint64> numbers;
  for (const QString& part : s.left(end).split(u'.', Qt::SkipEmptyParts)) {
    bool ok = false;
    const qint64 n = part.toLongLong(&ok);
    numbers.push_back(ok ? n : 0);
  }
  ParsedVersion parsed;
  parsed.unparsable = numbers.empty() && !cleaned.isEmpty();
  if (!numbers.empty()) parsed.tag.numbers = std::move(numbers);
  parsed.tag.preRelease = preRelease;
  return parsed;
}

int compareVersionTags(const VersionTag& a, const VersionTag& b) {
  const size_t n = std::max(a.numbers.size(), b.numbers.size());
  for (size_t i = 0; i < n; ++i) {
    const qint64 x = i < a.numbers.size() ? a.numbers[i] : 0;
    const qint64 y = i < b.numbers.size() ? b.numbers[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  const bool aTag = !a.preRelease.isEmpty();
  const bool bTag = !b.preRelease.isEmpty();
  if (!aTag && bTag) return 1;
  if (aTag && !bTag) return -1;
  if (!aTag && !bTag) return 0;
  const int c = QString::compare(a.preRelease, b.preRelease, Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool compareVersions(const QString& current, const QString& latest) {
  const ParsedVersion l = parseVersionTag(latest);
  const ParsedVersion c = parseVersionTag(current);
  if (l.unparsable || c.unparsable) {
    auto verdict = [](bool bad) { return bad ? QStringLiteral("不可解析") : QStringLiteral("ok"); };
    appLog(QStringLiteral("[update] 版本号无法解析,本次比较可能失真: latest=\"") + latest +
           QStringLiteral("\"(") + verdict(l.unparsable) + QStringLiteral(") current=\"") +
           current + QStringLiteral("\"(") + verdict(c.unparsable) + u')');
  }
  return compareVersionTags(l.tag, c.tag) > 0;
}

QString normalizePanelVersion(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QString();
  const QString base = t.left(t.indexOf(u'+') >= 0 ? t.indexOf(u'+') : t.size());
  QList<qint64> numbers;
  for (const QString& part : base.split(u'.')) {
    QString digits;
    for (QChar c : part)
      if (isAsciiDigit(c)) digits += c;
    bool ok = false;
    const qint64 n = digits.toLongLong(&ok);
    numbers << (ok ? n : 0);
  }
  while (numbers.size() < 3) numbers << 0;
  QStringList out;
  for (int i = 0; i < 3; ++i) out << QString::number(numbers[i]);
  return out.join(u'.');
}

QString normalizePlatformName(const QString& name) {
  const QString n = name.trimmed().toLower();
  static const std::map<QString, QString> aliases = {
      {QStringLiteral("win"), QStringLiteral("windows")},
      {QStringLiteral("win32"), QStringLiteral("windows")},
      {QStringLiteral("win64"), QStringLiteral("windows")},
      {QStringLiteral("windows"), QStringLiteral("windows")},
      {QStringLiteral("mac"), QStringLiteral("macos")},
      {QStringLiteral("osx"), QStringLiteral("macos")},
      {QStringLiteral("darwin"), QStringLiteral("macos")},
      {QStringLiteral("macos"), QStringLiteral("macos")},
      {QStringLiteral("android"), QStringLiteral("android")},
      {QStringLiteral("apk"), QStringLiteral("android")},
      {QStringLiteral("linux"), QStringLiteral("linux")}};
  const auto it = aliases.find(n);
  return it == aliases.end() ? n : it->second;
}

std::optional<board::UpdatePlatformInfo> platformUpdateEntry(const PanelVersionMap& answer) {
  auto valueOf = [&](const char* key) {
    const auto it = answer.find(QString::fromLatin1(key));
    return it == answer.end() ? QString() : it->second;
  };
  board::UpdatePlatformInfo info;
  info.version = normalizePanelVersion(valueOf("windows_version"));
  info.url = valueOf("windows_download_url").trimmed();
  if (info.version.isEmpty() || info.url.isEmpty()) return std::nullopt;
  const QString scheme = QUrl(info.url).scheme().toLower();
  if (scheme != u"https" && scheme != u"http") return std::nullopt;
  info.force = false;
  info.sha256.reset();
  return info;
}

std::optional<board::UpdatePlatformInfo> latestPlatformEntry(
    const board::UpdateRichConfig& section) {
  for (const auto& [key, info] : section.platforms)
    if (key == u"windows") return info;
  for (const auto& [key, info] : section.platforms)
    if (normalizePlatformName(key) == u"windows") return info;
  return std::nullopt;
}

std::optional<board::UpdatePlatformInfo> newerPlatformEntry(
    const std::optional<board::UpdatePlatformInfo>& remote,
    const std::optional<board::UpdatePlatformInfo>& panel) {
  if (!remote) return panel;
  if (!panel) return remote;
  return compareVersions(remote->version, panel->version) ? panel : remote;
}

bool hasInstallerExtension(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  if (!u.isValid() || url.trimmed().isEmpty()) return false;
  return kInstallerExtensions.contains(extensionOf(u.path()).toLower());
}

bool isInstallerResponse(const std::optional<QString>& disposition,
                         const std::optional<QString>& contentType) {
  const QString d = disposition.value_or(QString()).toLower();
  if (!d.isEmpty()) {
    static const QRegularExpression pattern(
        QStringLiteral("filename\\*?=(?:[^;]*?'')?\"?([^\";]+)\"?"));
    const auto m = pattern.match(d);
    if (m.hasMatch()) {
      const QString name = m.captured(1).trimmed().toLower();
      if (kInstallerExtensions.contains(extensionOf(name))) return true;
    }
  }
  const QString t = contentType.value_or(QString()).section(u';', 0, 0).toLower().trimmed();
  if (!t.isEmpty() && !t.startsWith(QStringLiteral("text/")))
    return kInstallerContentTypes.contains(t);
  return false;
}

std::optional<QString> updateFileName(const std::optional<QString>& disposition,
                                      const std::optional<QString>& contentType,
                                      const QString& path) {
  if (endsWithInstallerExtension(path.toLower())) return std::nullopt;
  if (disposition) {
    static const QRegularExpression pattern(
        QStringLiteral("filename\\*?=(?:UTF-8'')?\"?([^\";]+)\"?"));
    const auto m = pattern.match(*disposition);
    if (m.hasMatch()) {
      const QString raw = m.captured(1).trimmed();
      QString name = QUrl::fromPercentEncoding(raw.toUtf8());
      if (name.contains(QChar::ReplacementCharacter)) name = raw;
      name = name.toLower();
      for (const QString& e : kInstallerExtensions)
        if (name.endsWith(e)) return e;
    }
  }
  const QString t = contentType.value_or(QString()).toLower();
  if (t.contains(QStringLiteral("android.package-archive"))) return QStringLiteral(".apk");
  if (t.contains(QStringLiteral("apple-diskimage"))) return QStringLiteral(".dmg");
  if (t.contains(QStringLiteral("x-msdownload")) || t.contains(QStringLiteral("x-msdos-program")))
    return QStringLiteral(".exe");
  if (t.contains(QStringLiteral("x-msi"))) return QStringLiteral(".msi");
  if (t.contains(QStringLiteral("debian"))) return QStringLiteral(".deb");
  return QStringLiteral(".exe");
}

bool looksLikeInstaller(const QByteArray& head) {
  if (head.isEmpty()) return false;
  static const std::vector<QByteArray> signatures = {QByteArray("\x50\x4B\x03\x04", 4),
                                                     QByteArray("\x4D\x5A", 2),
                                                     QByteArray("\xD0\xCF\x11\xE0", 4),
                                                     QByteArray("\x78\x61\x72\x21", 4),
                                                     QByteArray("\x7F\x45\x4C\x46", 4),
                                                     QByteArray("\x1F\x8B", 2),
                                                     QByteArray("\xFD\x37\x7A\x58\x5A\x00", 6),
                                                     QByteArray("\x42\x5A\x68", 3),
                                                     QByteArray("!<arch>", 7),
                                                     QByteArray("\xED\xAB\xEE\xDB", 4)};
  for (const QByteArray& s : signatures)
    if (head.startsWith(s)) return true;
  if (head.size() >= 2 &&
      (head.startsWith(QByteArray("\xFF\xFE", 2)) || head.startsWith(QByteArray("\xFE\xFF", 2))))
    return false;
  QByteArray data = head;
  if (data.size() >= 3 && data.startsWith(QByteArray("\xEF\xBB\xBF", 3))) {
    data = data.mid(3);
    if (data.isEmpty()) return false;
  }
  auto blank = [](unsigned char b) { return b == 9 || b == 10 || b == 13 || b == 32; };
  qsizetype first = -1;
  for (qsizetype i = 0; i < data.size(); ++i) {
    if (!blank(static_cast<unsigned char>(data[i]))) {
      first = i;
      break;
    }
  }
  if (first < 0) return false;
  const char f = data[first];
  if (f == '<' || f == '[' || f == '{') return false;
  for (char c : data) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 9 || (b >= 14 && b <= 31) || b == 127) return true;
  }
  auto strictUtf8 = [](const QByteArray& bytes) {
    qsizetype i = 0;
    const qsizetype n = bytes.size();
    while (i < n) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      int extra = 0;
      char32_t cp = 0;
      if (b < 0x80) {
        ++i;
        continue;
      } else if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        cp = b & 0x1F;
      } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        cp = b & 0x0F;
      } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        cp = b & 0x07;
      } else {
        return false;
      }
      if (i + extra >= n) return false;  // a character cut at the end
      for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(bytes[i + k]);
        if ((c & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (c & 0x3F);
      }
      if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
          (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return false;
      i += extra + 1;
    }
    return true;
  };
  for (int cut = 0; cut <= 3 && cut < data.size(); ++cut)
    if (strictUtf8(data.left(data.size() - cut))) return false;
  return true;
}

QString printableHead(const QByteArray& head) {
  QString out;
  for (char c : head.left(160)) {
    const auto b = static_cast<unsigned char>(c);
    if (b >= 32 && b <= 126) out += QChar(b);
  }
  return out;
}

QString downloadFileNameFor(const QString& url) {
  // The path as written: between the authority and the query or fragment.
  QString rest = url;
  const qsizetype scheme = rest.indexOf(QStringLiteral("://"));
  if (scheme >= 0) rest = rest.mid(scheme + 3);
  const qsizetype slash = rest.indexOf(u'/');
  QString path = slash >= 0 ? rest.mid(slash) : QString();
  const qsizetype cut = [&] {
    const qsizetype q = path.indexOf(u'?');
    const qsizetype h = path.indexOf(u'#');
    if (q < 0) return h;
    if (h < 0) return q;
    return std::min(q, h);
  }();
  if (cut >= 0) path = path.left(cut);
  QString segment = path.mid(path.lastIndexOf(u'/') + 1);
  for (QChar& c : segment) {
    const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) ||
                      c == u'.' || c == u'_' || c == u'-';
    if (!keep) c = u'_';
  }
  // Nothing but dots would still name the folder or its parent.
  if (!segment.isEmpty() && segment.count(u'.') == segment.size()) segment.fill(u'_');
  return QStringLiteral("update_") + segment;
}

UpdateCheckState pickRefreshedUpdateState(const UpdateCheckState& fresh,
                                          const UpdateCheckState& old) {
  if (fresh.errorKind || fresh.errorMessage || !fresh.hasUpdate) return old;
  return fresh.updateUrl.value_or(QString()).trimmed().isEmpty() ? old : fresh;
}

QString sanitizeErrorText(const QString& text) {
  return looksTechnical(text) ? friendlyErrorText(text) : text;
}

bool shellResultSucceeded(int resultCode) { return resultCode > 32; }

bool shellOpen(const std::filesystem::path& file) {
  // The desktop handler answers yes or no; it is reported in the shell's own codes (42 is what
  // the shell returns for a started program, 2 for a file it could not open).
  const int code = platform::shellOpenFile(file) ? 42 : 2;
  appLog(QStringLiteral("windows launch: ") + QString::fromStdString(file.string()) +
         QStringLiteral(" resultCode:") + QString::number(code));
  return shellResultSucceeded(code);
}

QString progressStatusText(double progress) {
  const QString base = userMessage("updDownloading", "Downloading update…");
  if (!(progress >= 0)) return base;  // below 0 or not a number: size unknown
  return base + u' ' + QString::number(qRound(progress * 100)) + u'%';
}

std::optional<QString> fileSha256(const std::filesystem::path& file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&f)) return std::nullopt;
  return QString::fromLatin1(hash.result().toHex());
}

}  // namespace vusk::update
