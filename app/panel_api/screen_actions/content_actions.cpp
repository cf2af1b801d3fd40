#include "panel_api/screen_actions/content_actions.h"

#include <QDateTime>
#include <QMetaType>

#include "foundation/user_messages.h"

namespace vusk::panel_api {

QCoro::Task<void> retryKnowledgeList(const KnowledgeListReload& reload, QString language) {
  QCoro::Task<void> loading = reload(std::move(language));
  co_await std::move(loading);
}

namespace {

QString dateTimeText(const QDateTime& t) {
  const QDate d = t.date();
  const QTime h = t.time();
  const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  return QString::number(d.year()) + u'-' + two(d.month()) + u'-' + two(d.day()) + u' ' +
         two(h.hour()) + u':' + two(h.minute());
}

bool isInteger(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
      return true;
    default:
      return false;
  }
}

}  // namespace

QString formatPanelTime(const QVariant& value) {
  if (!value.isValid() || value.isNull()) return userMessage("unknownTime", "Unknown time");
  if (isInteger(value)) {
    const qint64 n = value.toLongLong();
    const qint64 ms = n > 1'000'000'000'000LL ? n : n * 1000;
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime);
    return t.isValid() ? dateTimeText(t) : value.toString();
  }
  if (value.metaType().id() == QMetaType::QString) {
    const QString text = value.toString();
    QString iso = text.trimmed();
    // Panels also write the date and the time apart by a blank.
    if (iso.size() > 10 && iso.at(10) == u' ') iso[10] = u'T';
    const QDateTime t = QDateTime::fromString(iso, Qt::ISODateWithMs);
    return t.isValid() ? dateTimeText(t) : text;
  }
  if (value.metaType().id() == QMetaType::QDateTime) {
    const QDateTime t = value.toDateTime();
    return t.isValid() ? dateTimeText(t) : value.toString();
  }
  return value.toString();
}

bool handleNestedBack(NestedNavigator* nested) {
  if (!nested || !nested->canGoBack()) return false;
  nested->goBack();
  return true;
}

}  // namespace vusk::panel_api
