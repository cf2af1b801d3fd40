/*
 * Checks one field at a time and returns the first message that applies, or an empty text when the
 * input passes. In each rule the test for missing input comes first, so an untouched field asks
 * for a value before it complains about the form of one. The rules keep no state and do not call
 * each other; the two confirm rules take the password as a second argument, so their answer also
 * depends on a field other than their own.
 */
#include "screens/account/sign_in/entry_form_rules.h"

#include <QRegularExpression>

#include "foundation/user_messages.h"

namespace vusk::screens::account {

namespace {

const Msg kEnterEmail{"pleaseEnterEmailAddress", "Please enter email address"};
const Msg kValidEmail{"pleaseEnterValidEmailAddress", "Please enter a valid email address"};
const Msg kEnterPassword{"pleaseEnterPassword", "Please enter password"};
const Msg kPasswordMin8{"passwordMin8Chars", "Password must be at least 8 characters"};
const Msg kConfirmPassword{"pleaseConfirmPassword", "Please confirm password"};
const Msg kPasswordsDiffer{"passwordsDoNotMatch", "Passwords do not match"};
const Msg kEnterCode{"pleaseEnterEmailVerificationCode", "Please enter email verification code"};
const Msg kCodeSixDigits{"verificationCode6Digits", "Verification code should be 6 digits"};

// The reset form has message keys of its own even where the English text equals the
// registration's, so the two can be translated separately.
const Msg kResetEnterEmail{"pleaseEnterEmail", "Please enter email address"};
const Msg kResetValidEmail{"pleaseEnterValidEmail", "Please enter a valid email address"};
const Msg kResetEnterCode{"pleaseEnterVerificationCode", "Please enter email verification code"};
const Msg kResetValidCode{"pleaseEnterValidVerificationCode",
                          "Please enter a valid verification code"};
const Msg kResetEnterPassword{"pleaseEnterNewPassword", "Please enter new password"};
const Msg kResetPasswordMin{"passwordMinLength", "Password must be at least 6 characters"};
const Msg kResetConfirm{"pleaseConfirmNewPassword", "Please re-enter new password"};
const Msg kResetMismatch{"passwordMismatch", "Passwords do not match"};

}  // namespace

QString registerEmailError(const QString& text) {
  if (text.isEmpty()) return kEnterEmail.text();
  if (!text.contains(u'@')) return kValidEmail.text();
  return {};
}

// Only the test for blank input trims: " ab " passes with its spaces still in the text.
QString registerPrefixError(const QString& text) {
  if (text.trimmed().isEmpty()) return kEnterEmail.text();
  if (text.contains(u'@')) return kValidEmail.text();
  return {};
}

// The length counts UTF-16 units, so a character outside the basic plane, such as an emoji, counts
// as two.
QString registerPasswordError(const QString& text) {
  if (text.isEmpty()) return kEnterPassword.text();
  if (text.size() < 8) return kPasswordMin8.text();
  return {};
}

QString registerConfirmError(const QString& text, const QString& password) {
  if (text.isEmpty()) return kConfirmPassword.text();
  if (text != password) return kPasswordsDiffer.text();
  return {};
}

QString registerCodeError(const QString& text) {
  if (text.isEmpty()) return kEnterCode.text();
  if (text.size() != 6) return kCodeSixDigits.text();
  return {};
}

QString resetEmailError(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[\w.+-]+@([\w-]+\.)+[A-Za-z]{2,}$)"));
  if (text.isEmpty()) return kResetEnterEmail.text();
  if (!pattern.match(text).hasMatch()) return kResetValidEmail.text();
  return {};
}

// Four is only the lower limit; longer codes and codes with letters pass.
QString resetCodeError(const QString& text) {
  if (text.isEmpty()) return kResetEnterCode.text();
  if (text.size() < 4) return kResetValidCode.text();
  return {};
}

QString resetPasswordError(const QString& text) {
  if (text.isEmpty()) return kResetEnterPassword.text();
  if (text.size() < 6) return kResetPasswordMin.text();
  return {};
}

// The comparison is exact, including case and blanks. When both fields are empty the user is asked
// to confirm, although the two texts are equal.
QString resetConfirmError(const QString& text, const QString& password) {
  if (text.isEmpty()) return kResetConfirm.text();
  if (text != password) return kResetMismatch.text();
  return {};
}

}  // namespace vusk::screens::account
