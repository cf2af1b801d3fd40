/*
 * Turns the raw ticket fields into what the screens show: a labelled colour for status and
 * priority, short texts for age and time, and a message cut into pieces. The functions keep no
 * state of their own and take the current time as an argument, so the same input gives the same
 * result for the same message texts and time zone. A message goes through ticketMessageParts
 * first, and ticketMessagePartsData then repacks the pieces as maps for QML.
 */
#include "screens/support/tickets/ticket_texts.h"

#include <QRegularExpression>

#include "foundation/user_messages.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::screens::support {

TicketBadge ticketStatusText(std::int64_t status, std::int64_t replyStatus) {
  if (status == 1) return {userMessage("ticketClosed", "Closed"), QColor(0xFF9E9E9E)};
  // Reached only for a ticket that is not closed, so a closed ticket that also has a reply still
  // reads Closed.
  if (replyStatus == 1) return {userMessage("ticketReplied", "Replied"), QColor(0xFF4CAF50)};
  return {userMessage("awaitingReply", "Awaiting reply"), QColor(0xFFFF9800)};
}

TicketBadge ticketPriorityText(std::int64_t level) {
  switch (level) {
    case 0:
      return {userMessage("priorityLow", "Low"), QColor(0xFF009688)};
    case 1:
      return {userMessage("priorityMedium", "Medium"), QColor(0xFFFF9800)};
    case 2:
      return {userMessage("priorityHigh", "High"), QColor(0xFFF44336)};
    default:
      return {userMessage("priorityNormal", "Normal"), QColor(0xFF9E9E9E)};
  }
}

QString ticketAgeText(const QDateTime& updatedAt, const QDateTime& now) {
  // Negative when updatedAt lies ahead of now, which the first test below turns into "Just now".
  // Each unit is cut from the one before: 5400 s gives 90 min, then 1 h.
  const qint64 seconds = updatedAt.secsTo(now);
  if (seconds < 60) return userMessage("justNow", "Just now");
  const qint64 minutes = seconds / 60;
  if (minutes < 60) return userMessage("minutesAgo", "{1} min ago", static_cast<int>(minutes));
  const qint64 hours = minutes / 60;
  if (hours < 24) return userMessage("hoursAgo", "{1} h ago", static_cast<int>(hours));
  const qint64 days = hours / 24;
  if (days < 30) return userMessage("daysAgo", "{1} d ago", static_cast<int>(days));
  return formatDateYmd(updatedAt.toLocalTime().date());
}

QString ticketMessageTime(const QDateTime& createdAt, const QDateTime& now) {
  const QDateTime local = createdAt.toLocalTime();
  const QString clock = local.toString(QStringLiteral("HH:mm"));
  // A whole day or more apart, either way round.
  if (qAbs(createdAt.secsTo(now)) >= 24 * 3600) {
    return QStringLiteral("%1/%2 %3").arg(local.date().month()).arg(local.date().day()).arg(clock);
  }
  return clock;
}

std::vector<TicketMessagePart> ticketMessageParts(const QString& message) {
  using Kind = TicketMessagePart::Kind;
  // Without the image marker the text skips markdown and keeps its blanks and line breaks. An
  // empty message also ends here, as one empty text piece.
  if (!message.contains(QLatin1String("!["))) return {{Kind::text, message}};
  // The address runs to the closing parenthesis; an optional quoted title may follow it.
  static const QRegularExpression image(
      QStringLiteral(R"(!\[[^\]\n]*\]\(\s*<?([^\s()<>]+)>?(?:\s+"[^"\n]*")?\s*\))"));
  std::vector<TicketMessagePart> parts;
  // Trims the text between pictures and drops blank stretches, so two pictures in a row leave no
  // empty piece between them.
  auto addMarkdown = [&parts](const QString& text) {
    if (!text.trimmed().isEmpty()) parts.push_back({Kind::markdown, text.trimmed()});
  };
  qsizetype from = 0;
  // "Hi ![a](p.png) bye" gives markdown "Hi", image "p.png", markdown "bye". The alt text and the
  // title are matched but not kept.
  for (auto it = image.globalMatch(message); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    addMarkdown(message.mid(from, m.capturedStart() - from));
    parts.push_back({Kind::image, m.captured(1)});
    from = m.capturedEnd();
  }
  // The tail after the last picture. If nothing matched, from is still 0 and the whole message
  // becomes one markdown piece.
  addMarkdown(message.mid(from));
  return parts;
}

QVariantList ticketMessagePartsData(const QString& message) {
  QVariantList out;
  for (const TicketMessagePart& p : ticketMessageParts(message)) {
    const char* kind = p.kind == TicketMessagePart::Kind::text       ? "text"
                       : p.kind == TicketMessagePart::Kind::markdown ? "markdown"
                                                                     : "image";
    out.push_back(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                              {QStringLiteral("text"), p.text}});
  }
  return out;
}

QString ticketImageLine(const QString& url) {
  return QStringLiteral("![image](") + url + QLatin1Char(')');
}

}  // namespace vusk::screens::support
