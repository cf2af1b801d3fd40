#pragma once

// The field rules of the registration and password reset forms: each answers the message the
// field shows, or an empty text when the input passes. The two pages keep their own limits (the
// registration asks for 8-character passwords and 6-character codes, the reset for 6 and 4).

#include <QObject>
#include <QString>
#include <functional>

namespace vusk::screens::account {

// Registration: the whole address (not trimmed; it only has to hold "@").
QString registerEmailError(const QString& text);
// Registration with allowed suffixes: the prefix (empty when blank; it must hold no "@").
QString registerPrefixError(const QString& text);
QString registerPasswordError(const QString& text);
QString registerConfirmError(const QString& text, const QString& password);
// Exactly six characters; letters pass too.
QString registerCodeError(const QString& text);

// Password reset: the address as typed against a whole-text pattern (blanks around it fail).
QString resetEmailError(const QString& text);
QString resetCodeError(const QString& text);
QString resetPasswordError(const QString& text);
QString resetConfirmError(const QString& text, const QString& password);

// One field's rule as the kit's text fields call it (validate(text) -> message).
class EntryFieldRule : public QObject {
  Q_OBJECT
 public:
  using Check = std::function<QString(const QString&)>;
  explicit EntryFieldRule(Check check, QObject* parent = nullptr)
      : QObject(parent), check_(std::move(check)) {}
  Q_INVOKABLE QString validate(const QString& text) const { return check_(text); }

 private:
  Check check_;
};

}  // namespace vusk::screens::account
