#include "models/exceptions.h"

#include "net/http_exchange.h"

namespace vusk {

BoardException::BoardException(std::string code, std::string message)
    : std::runtime_error(code + ": " + message),
      code_(std::move(code)),
      message_(std::move(message)) {}

std::size_t BoardException::hash() const {
  return detail::hashCombine(std::hash<std::string>{}(code_), std::hash<std::string>{}(message_));
}

BoardParseException::BoardParseException(std::string code, std::string message,
                                         std::string dataType)
    : BoardException(std::move(code), std::move(message)), dataType_(std::move(dataType)) {}

std::string BoardParseException::toString() const {
  return "BoardParseException(" + code() + ": " + message() + ")\n  DataType: " + dataType_;
}

BoardStorageException::BoardStorageException(std::string code, std::string message,
                                             std::string operation, std::string key)
    : BoardException(std::move(code), std::move(message)),
      operation_(std::move(operation)),
      key_(std::move(key)) {}

std::string BoardStorageException::toString() const {
  return "BoardStorageException(" + code() + ": " + message() + ")\n  Operation: " + operation_ +
         "\n  Key: " + key_;
}

std::string BoardConfigException::toString() const {
  return "BoardConfigException(" + code() + ": " + message() + ")";
}

PipeWorkerError::PipeWorkerError(std::string stage, int code)
    : TextFormError(pipeWorkerErrorText(QString::fromStdString(stage), code).toStdString()),
      stage_(std::move(stage)),
      code_(code) {}

}  // namespace vusk
