#pragma once

// Structural validation of a converted remote configuration document, and the one call that
// validates and parses it.

#include <QDateTime>
#include <QString>
#include <vector>

#include "panel/remote_config_document.h"

namespace vusk::board {

enum class ValidationErrorType { missingField, invalidType, invalidFormat };
QString toString(ValidationErrorType t);

struct ValidationError {
  QString field;
  QString message;
  ValidationErrorType type = ValidationErrorType::missingField;
  // "ValidationError(field: f, message: m, type: ValidationErrorType.t)"
  QString toString() const;
  bool operator==(const ValidationError&) const = default;
};

std::vector<ValidationError> validateRemoteConfigJson(const Json& document);
bool isValidRemoteConfig(const Json& document);
bool isValidHttpUrl(const QString& text);
bool isValidWebSocketUrl(const QString& text);
// Throws ConfigurationParseException ("Configuration validation failed: ..." or
// "Failed to parse configuration: ...").
ParsedConfiguration parseAndValidateConfiguration(const Json& document,
                                                  const QString& defaultPanelType,
                                                  const QDateTime& now);

}  // namespace vusk::board
