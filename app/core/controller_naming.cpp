/*
 * Draws random secrets and pipe names, builds pipe access descriptors and normalises file and JSON
 * text. Randomness comes in as a function, so a fixed source gives repeatable results. A failed
 * read or search yields an empty optional.
 */
#include "core/controller_naming.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace vusk {

std::uint32_t secureRandomBelow(std::uint32_t bound) {
  // QRandomGenerator::system() reads the operating system's secure source; bounded() is
  // uniform (no modulo bias).
  return QRandomGenerator::system()->bounded(bound);
}

QString generateControllerSecret(const RandomBelow& random) {
  static const QString alphabet =
      QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  QString s;
  s.reserve(24);
  for (int i = 0; i < 24; ++i)
    s += alphabet.at(static_cast<qsizetype>(random(static_cast<std::uint32_t>(alphabet.size()))));
  return s;
}

QString makeCorePipeName(qint64 pid, const RandomBelow& random) {
  QString hex;
  for (int i = 0; i < 8; ++i) hex += QString::number(random(16) & 0xF, 16);
  return QStringLiteral("\\\\.\\pipe\\vuskcore-") + QString::number(pid) + u'-' + hex;
}

QString formatPipeSddl(const QString& sid) {
  return QStringLiteral("D:P(A;;GA;;;") + sid + QStringLiteral(")(A;;GA;;;SY)");
}

std::optional<QString> pipeSecurityDescriptorFor(const QString& text) {
  static const QRegularExpression local(QStringLiteral("S-1-5-21(?:-\\d{1,10}){4}"));
  static const QRegularExpression azure(QStringLiteral("S-1-12-1(?:-\\d{1,10}){4}"));
  // The first pattern searches the whole text before the second is tried, so its match wins even
  // when it stands later.
  for (const auto* re : {&local, &azure}) {
    const auto m = re->match(text);
    if (m.hasMatch()) return formatPipeSddl(m.captured(0));
  }
  return std::nullopt;
}

std::optional<QStringList> readFileLines(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  QString text = QString::fromUtf8(f.readAll());
  // CR LF goes first: were lone CRs replaced before it, "a\r\nb" would gain a blank line in the
  // middle.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  QStringList lines = text.split(u'\n');
  // Drops one empty piece after a final line break: "a\n\n" keeps one blank line, and an empty
  // file gives an empty list, not none.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

QString escapeLoneSurrogates(const QString& jsonText) {
  if (!jsonText.contains(QStringLiteral("\\ud"))) return jsonText;
  static const QRegularExpression re(QStringLiteral(
      "(\\\\\\\\)|(\\\\ud[89ab][0-9a-f]{2})(\\\\ud[c-f][0-9a-f]{2})?|(\\\\ud[c-f][0-9a-f]{2})"));
  QString out;
  out.reserve(jsonText.size());
  qsizetype last = 0;
  auto it = re.globalMatch(jsonText);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(jsonText).mid(last, m.capturedStart() - last);
    if (m.hasCaptured(1) || (m.hasCaptured(2) && m.hasCaptured(3)))
      out += m.captured(0);
    else
      out += QStringLiteral("\\ufffd");
    last = m.capturedEnd();
  }
  out += QStringView(jsonText).mid(last);
  return out;
}

}  // namespace vusk
