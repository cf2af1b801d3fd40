#pragma once

#include <QString>

#include <concepts>
#include <string_view>

namespace vusk {

// An argument of a parameterised message, held by its ordinary text form: integers in decimal
// digits without grouping, texts unchanged, floating-point numbers in their shortest form.
class MessageArg {
 public:
  MessageArg(const QString& text) : text_(text) {}        // NOLINT(google-explicit-constructor)
  MessageArg(QString&& text) : text_(std::move(text)) {}  // NOLINT(google-explicit-constructor)
  MessageArg(const char* text) : text_(QString::fromUtf8(text)) {}  // NOLINT
  MessageArg(std::string_view text)  // NOLINT(google-explicit-constructor)
      : text_(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))) {}
  MessageArg(QStringView text) : text_(text.toString()) {}  // NOLINT(google-explicit-constructor)
  MessageArg(QLatin1StringView text) : text_(text) {}       // NOLINT(google-explicit-constructor)
  template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char>) MessageArg(T value)
      : text_(QString::number(value)) {}  // NOLINT(google-explicit-constructor)
  template <std::floating_point T>
  MessageArg(T value)  // NOLINT(google-explicit-constructor)
      : text_(QString::number(static_cast<double>(value), 'g', 15)) {}

  const QString& text() const { return text_; }

 private:
  QString text_;
};

}  // namespace vusk
