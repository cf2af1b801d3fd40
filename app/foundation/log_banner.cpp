#include "foundation/log_banner.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace vusk {

qint64 processId() { return QCoreApplication::applicationPid(); }

QString logBannerPlatformText(const QString& osDescription, const QString& platform) {
  // The banner's fields are separated by " | ", so a bar inside a field would split it.
  auto clean = [](QString s) {
    s.replace(u'|', u'/');
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    s.replace(spaces, QStringLiteral(" "));
    return s.trimmed();
  };
  QStringList parts;
  const QString os = clean(osDescription);
  if (!os.isEmpty()) parts << os;
  parts << QStringLiteral("run=") + clean(platform);
  return parts.join(u' ');
}

}  // namespace vusk
