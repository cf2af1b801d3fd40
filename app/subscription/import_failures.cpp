/*
 * Turns the text of a failed import into a coarse kind by keyword search, and separately into the
 * message shown to the user. The message step first looks for a narrower category, recognised by
 * whole catalogue or literal phrases, and uses the kind only when no category fits. Both steps
 * read text, so rewording an error elsewhere can change the result without any compile error.
 */
#include "subscription/import_failures.h"

#include "l10n/app_locale.h"
#include "l10n/app_messages.h"
#include "subscription/download_error.h"
#include "subscription/profile_files.h"

namespace vusk {
namespace {
// The search is case-sensitive, so callers that lowercase the text must pass lowercase words.
bool containsAny(const QString& text, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (text.contains(QString::fromUtf8(w))) return true;
  return false;
}
}  // namespace

ImportErrorType importErrorKind(const QString& errorText) {
  const QString t = errorText.toLower();
  // The first matching group wins, so the order of these tests is part of the result: "HTTP
  // timeout" becomes "http timeout" and counts as networkError, although "http" alone would give
  // downloadError.
  if (containsAny(t, {"timeout", "连接失败", "network"})) return ImportErrorType::networkError;
  if (containsAny(t, {"下载", "http", "响应"})) return ImportErrorType::downloadError;
  if (containsAny(t, {"validateconfig", "格式错误", "解析", "配置文件格式错误", "clash配置",
                      "invalid config"}))
    return ImportErrorType::validationError;
  // "文件" also occurs inside "配置文件格式错误", so the storage words must be tested after the validation
  // words.
  if (containsAny(t, {"存储", "文件", "保存"})) return ImportErrorType::storageError;
  return ImportErrorType::unknownError;
}

ImportErrorType importErrorKind(const std::exception& error) {
  return importErrorKind(downloadErrorText(error));
}

ImportErrorType importFailureKind(std::exception_ptr failure) {
  try {
    // A null pointer skips the rethrow and, like an exception of another type, goes on to the
    // sorting by text below.
    if (failure) std::rethrow_exception(failure);
  } catch (const ProfileFileSystemError&) {
    return ImportErrorType::storageError;
  } catch (...) {
  }
  return importErrorKind(downloadErrorText(failure));
}

std::optional<QString> classifyImportFailure(const QString& text) {
  const auto& m = sharedAppMessages();
  // The first three tests search for the catalogue's present wording, so a text built from
  // different wording falls through to the later tests.
  if (text.contains(m.subDecryptKeyMismatch())) return QStringLiteral("key_mismatch");
  if (text.contains(m.subFormatErrorGuide())) return QStringLiteral("format_guide");
  if (text.contains(m.subRespBase64Generic())) return QStringLiteral("generic_base64");
  if (text.contains(QStringLiteral("订阅返回的配置无有效节点")))
    return QStringLiteral("no_real_nodes");
  if (text.contains(QStringLiteral("下载配置超时"))) return QStringLiteral("download_deadline");
  // The body passed the size cap: no other link or route would bring a smaller one.
  if (text.contains(QLatin1String("SizeLimitException"))) return QStringLiteral("too_large");
  return std::nullopt;
}

QString importFailureMessage(const QString& text, ImportErrorType kind) {
  const auto& m = sharedAppMessages();
  const auto category = classifyImportFailure(text);
  // An empty optional equals no string, so a text without a category fails all of these
  // comparisons and reaches the switch.
  if (category == QLatin1String("key_mismatch") || category == QLatin1String("format_guide") ||
      category == QLatin1String("generic_base64"))
    return m.subMismatchUser();
  if (category == QLatin1String("no_real_nodes")) return m.impErrNoNodes();
  if (category == QLatin1String("download_deadline")) return m.impErrNetwork();
  if (category == QLatin1String("too_large")) return m.impErrTooLarge();
  // Refines only two kinds. "Invalid HTTP header field value" alone sorts as downloadError through
  // "http" and gives impErrDownloadRequest; "FormatException" alone matches no keyword, sorts as
  // unknownError and gives impErrAppConfig.
  const bool requestFault = text.contains(QLatin1String("Invalid HTTP header field value")) ||
                            text.contains(QLatin1String("FormatException"));
  switch (kind) {
    case ImportErrorType::networkError:
      return m.impErrNetwork();
    case ImportErrorType::downloadError:
      return requestFault ? m.impErrDownloadRequest() : m.impErrDownload();
    case ImportErrorType::validationError:
      return m.impErrValidation();
    case ImportErrorType::storageError:
      return m.impErrStorage();
    case ImportErrorType::unknownError:
      return requestFault ? m.impErrAppConfig() : m.impErrUnknown();
  }
  return m.impErrUnknown();
}

}  // namespace vusk
