/*
 * Turns a picked picture into a JPEG and uploads one to an image host, giving back the link the
 * host reports. pickTicketImage() reads the chosen file and passes it through
 * reencodeTicketImage(). uploadImageToHost() checks key, size and address, posts the bytes as a
 * Base64 form field under a time limit, and takes the link from the JSON answer. The failures
 * tested along the way end in fail(), which throws a PlainError carrying the message.
 */
#include "screens/support/tickets/ticket_image_upload.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPointer>
#include <QStringDecoder>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

#include <qcoro/qcoronetworkreply.h>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/panel_errors.h"

namespace vusk::screens::support {

namespace {

const QString kTag = QStringLiteral("[ticket_image] ");

// Does not return, so the lines after a call can rely on the check before it.
[[noreturn]] void fail(const QString& text) { throw board::PlainError(text); }

// Whatever a text says, the key is not in it.
QString withoutKey(QString text, const QString& key) {
  // An empty key is skipped because replacing an empty string would put the stars between all the
  // characters.
  if (!key.isEmpty()) text.replace(key, QStringLiteral("***"));
  return text;
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
  QByteArray charset;
  for (const QByteArray& part : contentType.split(';')) {
    const QByteArray p = part.trimmed();
    // For "application/json; charset=gbk" the second part matches, and 8 is the length of
    // "charset=". The name is compared in lower case but taken as it was sent.
    if (p.toLower().startsWith("charset=")) charset = p.mid(8).trimmed();
  }
  if (!charset.isEmpty()) {
    QStringDecoder decoder(charset.constData());
    // A charset the decoder does not know falls through to UTF-8, as a missing one does.
    if (decoder.isValid()) return decoder.decode(body);
  }
  return QString::fromUtf8(body);
}

}  // namespace

QString ticketImageHostAddress() {
  // Read anew at each call; a value of blanks only counts as unset.
  const QString configured = qEnvironmentVariable(kImageHostAddressVariable).trimmed();
  return configured.isEmpty() ? QString::fromLatin1(kDefaultImageHostAddress) : configured;
}

QString BoardTicketUploadConfig::uploadKey() const {
  const board::BoardConfig* config = board::boardConfigInstance();
  // Without a configuration the key is empty, which uploadImageToHost() reports as not configured.
  return config ? config->fields().imgbbApiKey.trimmed() : QString();
}

QString BoardTicketUploadConfig::imageHostAddress() const { return ticketImageHostAddress(); }

namespace {
// Not owned: whoever sets a picker keeps it alive until another one or null is set.
TicketImagePicker* desktopPicker = nullptr;
}  // namespace

void setDesktopTicketImagePicker(TicketImagePicker* picker) { desktopPicker = picker; }
TicketImagePicker* desktopTicketImagePicker() { return desktopPicker; }

TicketUploadConfig& boardTicketUploadConfig() {
  static BoardTicketUploadConfig config;
  return config;
}

// An empty result stands for failure, whether the bytes cannot be decoded or the JPEG cannot be
// written; pickTicketImage() tests for it.
QByteArray reencodeTicketImage(const QByteArray& original) {
  QBuffer source;
  source.setData(original);
  QImageReader reader(&source);
  // Must be set before read(): it applies the orientation stored in a photo, so the width tested
  // below is that of the upright picture.
  reader.setAutoTransform(true);
  QImage image = reader.read();
  if (image.isNull()) return {};
  // Only the width is limited and the height follows in proportion: a picture twice too wide is
  // halved both ways, while a tall narrow one keeps its size.
  if (image.width() > kTicketImageMaxWidth) {
    image = image.scaledToWidth(kTicketImageMaxWidth, Qt::SmoothTransformation);
  }
  if (image.hasAlphaChannel()) {
    // JPEG has no transparency: lay the picture on white.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so it has let go of `flat` before
    // the picture is handed over.
    QPainter(&flat).drawImage(0, 0, image);
    image = flat;
  }
  QByteArray out;
  QBuffer target(&out);
  target.open(QIODevice::WriteOnly);
  if (!image.save(&target, "JPEG", kTicketImageQuality)) return {};
  return out;
}

QCoro::Task<std::optional<PickedTicketImage>> pickTicketImage(TicketImagePicker& picker) {
  QCoro::Task<std::optional<QString>> picking = picker.pickImageFile();
  const std::optional<QString> path = co_await std::move(picking);
  // No path means that nothing was picked, which is not an error, unlike a file that cannot be
  // opened or decoded.
  if (!path) co_return std::nullopt;
  QFile file(*path);
  if (!file.open(QIODevice::ReadOnly))
    fail(userMessage("imageUploadFailed", "Image upload failed"));
  QByteArray jpeg = reencodeTicketImage(file.readAll());
  if (jpeg.isEmpty()) fail(userMessage("imageUploadFailed", "Image upload failed"));
  co_return PickedTicketImage{std::move(jpeg)};
}

// Address, key and bytes are taken by value so that the coroutine frame keeps them during the
// wait. The clock and the network manager are references and must outlive the upload.
QCoro::Task<QString> uploadImageToHost(Clock& clock, QNetworkAccessManager& network,
                                       QString hostAddress, QString key, QByteArray file) {
  if (key.trimmed().isEmpty()) {
    fail(userMessage("imgUploadNotConfigured", "Image upload is not available"));
  }
  // The limit is on the raw bytes; Base64 makes the sent text a third longer, so 3 MB travels as
  // at least 4 MB.
  if (file.size() > kMaxTicketImageBytes) {
    fail(userMessage("imgUploadTooLarge", "Image must be 5 MB or smaller"));
  }

  QUrl url(hostAddress.trimmed());
  // The key travels in the query: never in clear text except to this machine.
  const QString host = url.host().toLower();
  // host() leaves out the brackets of an IPv6 address, so "[::1]" in the address is compared as
  // "::1".
  const bool loopback = host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
                        host == QLatin1String("::1");
  // https passes with any host name, http only with a loopback one. An address typed without a
  // scheme is refused, as it matches neither.
  if (!url.isValid() || host.isEmpty() ||
      (url.scheme() != QLatin1String("https") &&
       !(url.scheme() == QLatin1String("http") && loopback))) {
    logWarn(kTag + QStringLiteral("图床地址无效: ") + redactUrl(url.toString()));
    fail(userMessage("imageUploadFailed", "Image upload failed"));
  }
  // Avoids a doubled slash: the path "/api/" becomes "/api/1/upload", and an empty path becomes
  // "/1/upload".
  url.setPath(url.path().endsWith(u'/') ? url.path() + QStringLiteral("1/upload")
                                        : url.path() + QStringLiteral("/1/upload"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("key"), key);
  // This replaces any query the configured address had. From here on the address holds the key, so
  // it is logged only through redactUrl().
  url.setQuery(query);
  // The form encoding: "+", "=" and "/" of the Base64 text are escaped as well.
  const QByteArray body = "image=" + QUrl::toPercentEncoding(QString::fromLatin1(file.toBase64()));

  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/x-www-form-urlencoded"));
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  logInfo(
      kTag +
      QStringLiteral("上传图片: %1 (%2 bytes)").arg(redactUrl(url.toString())).arg(file.size()));

  // The pointer turns null if the reply is destroyed during the wait, for example together with
  // its network manager.
  QPointer<QNetworkReply> reply = network.post(request, body);
  // abort() ends the reply as cancelled, just as other cancellations do; this flag tells a timeout
  // apart, so it is tested before the error code.
  auto timedOut = std::make_shared<bool>(false);
  const Clock::TimerId timer = clock.schedule(kImageUploadTimeout, [reply, timedOut] {
    // A reply that finished just before the timer fired keeps its result.
    if (!reply || reply->isFinished()) return;
    *timedOut = true;
    reply->abort();
  });
  co_await qCoro(reply.data()).waitForFinished();
  // Cancelled right after the wait, so none of the throws below leaves the timer pending.
  clock.cancel(timer);
  if (!reply) fail(userMessage("imageUploadFailed", "Image upload failed"));
  // Frees the reply on every way out from here, throws included. deleteLater() is used because the
  // coroutine may have been resumed from inside the reply's own signal.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(
      reply.data(), [](QNetworkReply* r) { r->deleteLater(); });

  if (*timedOut) {
    logWarn(kTag + QStringLiteral("上传超时: %1").arg(redactUrl(url.toString())));
    fail(userMessage("errTimeout", "Request timed out, please try again later"));
  }
  // Aborted by its client's close after the head came: the body is gone, not empty.
  if (reply->error() == QNetworkReply::OperationCanceledError)
    fail(userMessage("imageUploadFailed", "Image upload failed"));
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // No HTTP status means that no answer came, so the network error is the only reason to give. Its
  // text may quote the request address, hence the removal of the key.
  if (status == 0) {
    const QString reason = withoutKey(redactSensitiveText(reply->errorString()), key);
    logWarn(kTag + QStringLiteral("上传失败: ") + reason);
    fail(reason);
  }
  if (status != 200) {
    logWarn(kTag + QStringLiteral("上传失败: HTTP %1").arg(status));
    fail(userMessage("imgUploadFailedHttp", "Upload failed (HTTP {1})", status));
  }
  const QString text =
      decodeBody(reply->readAll(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
  // fromJson() needs UTF-8 whatever charset arrived. An answer that is not a JSON object gives an
  // empty one and ends in the general failure message.
  const QJsonObject answer = QJsonDocument::fromJson(text.toUtf8()).object();
  // Only a JSON true counts; a number 1 gives the default, false. Success without a link also
  // falls through to the failure below.
  if (answer.value(QStringLiteral("success")).toBool(false)) {
    const QString picture =
        answer.value(QStringLiteral("data")).toObject().value(QStringLiteral("url")).toString();
    if (!picture.isEmpty()) co_return picture;
  }
  const QString message = withoutKey(
      answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString(),
      key);
  logWarn(kTag + QStringLiteral("上传未成功: ") + redactSensitiveText(message));
  // The host's own message is preferred; the general text stands in when it is blank.
  fail(message.trimmed().isEmpty() ? userMessage("imageUploadFailed", "Image upload failed")
                                   : message);
}

}  // namespace vusk::screens::support
