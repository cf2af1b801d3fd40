#pragma once

// The ticket vocabulary the list rows, the detail header and the conversation share: the status
// and priority badges, the age of a ticket, the time of a message, and a message cut into the
// pieces its bubble shows (plain text, or markdown with its pictures on their own).

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <vector>

namespace vusk::screens::support {

struct TicketBadge {
  QString text;
  QColor colour;
};

// Closed (status 1) wins over Replied (reply status 1); otherwise Awaiting reply.
TicketBadge ticketStatusText(std::int64_t status, std::int64_t replyStatus);
// 0 Low, 1 Medium, 2 High; any other level Normal.
TicketBadge ticketPriorityText(std::int64_t level);

// How long ago `updatedAt` was, in whole units: "Just now" under a minute (and for a time in the
// future), then minutes, hours and days; from 30 days on the date as YYYY-MM-DD.
QString ticketAgeText(const QDateTime& updatedAt, const QDateTime& now);
// "M/d HH:mm" when a whole day or more lies between the message and now, else "HH:mm".
QString ticketMessageTime(const QDateTime& createdAt, const QDateTime& now);

// One piece of a message bubble.
struct TicketMessagePart {
  enum class Kind { text, markdown, image };
  Kind kind = Kind::text;
  QString text;  // the plain or markdown text, or the picture's address
  bool operator==(const TicketMessagePart&) const = default;
};
// A text without "![" is one plain piece, shown verbatim. Otherwise markdown: every image
// written as ![alt](address) becomes a picture piece of its own, the text around it markdown
// pieces (blank ones dropped).
std::vector<TicketMessagePart> ticketMessageParts(const QString& message);
// The parts as QML reads them: {"kind": "text"|"markdown"|"image", "text": ...}.
QVariantList ticketMessagePartsData(const QString& message);

// The markdown line of an uploaded picture: "![image](" + address + ")".
QString ticketImageLine(const QString& url);

}  // namespace vusk::screens::support
