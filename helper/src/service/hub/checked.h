#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vusk::helper {

// A failure text on its way out of a check.
struct Refusal {
  std::string text;
};
inline Refusal refusal(std::string text) { return Refusal{std::move(text)}; }

// Either the value a check vouches for or the failure text.
template <typename T>
class Checked {
 public:
  Checked(T value) : value_(std::move(value)) {}     // NOLINT(google-explicit-constructor)
  Checked(Refusal r) : error_(std::move(r.text)) {}  // NOLINT(google-explicit-constructor)
  bool ok() const { return value_.has_value(); }
  // A failed check has no value: asking for it throws (std::bad_optional_access) instead of
  // reading an empty slot.
  T& value() { return value_.value(); }
  const T& value() const { return value_.value(); }
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

template <typename T>
bool failed(const Checked<T>& c) {
  return !c.ok();
}
template <typename T>
const std::string& failureText(const Checked<T>& c) {
  return c.error();
}

}  // namespace vusk::helper
