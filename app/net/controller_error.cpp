/*
 * Turns controller failures into fixed texts through two separate vocabularies: kindName() names
 * the kind alone, while classifyControllerError() also uses the status and message. The two
 * differ, as in "cancel" against "cancelled", so they are not interchangeable.
 */
#include "net/controller_error.h"

namespace vusk {

QString ControllerError::kindName() const {
  switch (kind_) {
    case Kind::connectionTimeout:
      return QStringLiteral("connectionTimeout");
    case Kind::receiveTimeout:
      return QStringLiteral("receiveTimeout");
    case Kind::badResponse:
      return QStringLiteral("badResponse");
    case Kind::cancelled:
      return QStringLiteral("cancel");
    case Kind::connectionError:
      return QStringLiteral("connectionError");
    case Kind::unknown:
      return QStringLiteral("unknown");
  }
  return QStringLiteral("unknown");
}

QString classifyControllerError(const ControllerError& e) {
  switch (e.kind()) {
    case ControllerError::Kind::connectionTimeout:
      return QStringLiteral("connect_timeout");
    case ControllerError::Kind::receiveTimeout:
      return QStringLiteral("receive_timeout");
    case ControllerError::Kind::badResponse:
      // Status 503 gives "http_503".
      return QStringLiteral("http_") + QString::number(e.status());
    case ControllerError::Kind::cancelled:
      return QStringLiteral("cancelled");
    case ControllerError::Kind::connectionError: {
      // Lower-cased so that "Connection refused" matches too; a message with neither word falls
      // back to the general text.
      const QString m = e.message().toLower();
      if (m.contains(QStringLiteral("refused"))) return QStringLiteral("connection_refused");
      if (m.contains(QStringLiteral("reset"))) return QStringLiteral("connection_reset");
      return QStringLiteral("connection_error");
    }
    case ControllerError::Kind::unknown:
      return QStringLiteral("http_client_other");
  }
  return QStringLiteral("other");
}

// Rethrows the stored exception to recover its type. A null pointer throws nothing and reaches the
// final "other", as does any type not caught by name.
QString classifyControllerError(std::exception_ptr error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ControllerError& e) {
    return classifyControllerError(e);
  } catch (const SocketError&) {
    return QStringLiteral("socket_error");
  } catch (const OverallTimeoutError&) {
    // Shares its text with a receive timeout, so the two cannot be told apart afterwards.
    return QStringLiteral("receive_timeout");
  } catch (...) {
  }
  return QStringLiteral("other");
}

}  // namespace vusk
