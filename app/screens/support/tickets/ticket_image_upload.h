#pragma once

// Pictures of tickets and replies: picked by the user, re-encoded to at most 1920 px wide as
// JPEG of quality 85, and uploaded to the outside image host, whose answer gives the picture's
// public address. The host wants its key in the query; the key never appears in a log line or
// an error text.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

class QNetworkAccessManager;

namespace vusk::screens::support {

inline constexpr qint64 kMaxTicketImageBytes = 5'242'880;  // 5 MiB, itself accepted
inline constexpr Millis kImageUploadTimeout{30'000};
inline constexpr int kTicketImageMaxWidth = 1920;
inline constexpr int kTicketImageQuality = 85;
inline constexpr const char* kDefaultImageHostAddress = "https://api.imgbb.com";
inline constexpr const char* kImageHostAddressVariable = "VUSK_IMAGE_HOST_URL";

// The image host's address: the environment's VUSK_IMAGE_HOST_URL when set, else the default.
QString ticketImageHostAddress();

// Where the pages get the upload key and the host's address from.
class TicketUploadConfig {
 public:
  virtual ~TicketUploadConfig() = default;
  // The operator's key (remote configuration "ticket" / "imgbb_api_key"); empty: no uploads.
  virtual QString uploadKey() const = 0;
  virtual QString imageHostAddress() const = 0;
};

// The key of the applied remote configuration and ticketImageHostAddress().
class BoardTicketUploadConfig final : public TicketUploadConfig {
 public:
  QString uploadKey() const override;
  QString imageHostAddress() const override;
};

// The one instance the app's pages use.
TicketUploadConfig& boardTicketUploadConfig();

// The platform's picker of one image file (a file dialog on the desktop).
class TicketImagePicker {
 public:
  virtual ~TicketImagePicker() = default;
  // The chosen file's path, or none when the user cancelled.
  virtual QCoro::Task<std::optional<QString>> pickImageFile() = 0;
};

// The desktop's picker, installed by the program that hosts the window (null until then:
// nothing can be picked).
void setDesktopTicketImagePicker(TicketImagePicker* picker);
TicketImagePicker* desktopTicketImagePicker();

// The picked picture, ready to upload.
struct PickedTicketImage {
  QByteArray bytes;  // JPEG
};

// Asks the picker for one image and re-encodes it (at most 1920 px wide, aspect kept, JPEG 85).
// None when the user cancelled; a file that is no readable image fails with a user text.
QCoro::Task<std::optional<PickedTicketImage>> pickTicketImage(TicketImagePicker& picker);
// The re-encoding step alone.
QByteArray reencodeTicketImage(const QByteArray& original);

// POST <host>/1/upload?key=<key> with the form field `image` (Base64 of the bytes). Answers the
// picture's address; fails (board::PlainError, its message the user text) without a key, for
// more than 5 MiB before any request, for a host that is not HTTPS (plain HTTP only on
// loopback), after 30 s on `clock`, on a network failure, on a status
// other than 200 and on an answer without success.
QCoro::Task<QString> uploadImageToHost(Clock& clock, QNetworkAccessManager& network,
                                       QString hostAddress, QString key, QByteArray file);

}  // namespace vusk::screens::support
