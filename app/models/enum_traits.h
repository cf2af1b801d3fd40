/*
 * Turns one macro line into an enum class plus compile-time tables of its names. VUSK_ENUM
 * converts the member list to text, splitEnumNames cuts that text into names, and the helpers
 * below use a member's numeric value as its index in the table. This works only while members
 * count up from 0 without gaps, so a list must not assign values. VUSK_ENUM_TEXTS has to follow
 * VUSK_ENUM for the same type, since it checks its length against the names. Lookups from text to
 * member scan the table in declaration order.
 */
#pragma once

// Enumerations with names, text forms ("Mode.rule") and JSON texts, declared once:
//
//   VUSK_ENUM(Mode, rule, global, direct)
//   VUSK_ENUM_TEXTS(DnsMode, "normal", "fake-ip", "redir-host", "hosts")   // optional
//
// A member spelled with a trailing underscore (auto_, delete_) is named without it.

#include <array>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace vusk {

// Left undefined on purpose of the concept below: an enum without a specialization fails
// DescribedEnum, so the helpers reject it at compile time. A specialization written by hand works
// as well as the macro.
template <class E>
struct EnumTraits;  // typeName, names

// The default for enums without their own JSON texts; enumJsonText then falls back to the member
// names.
template <class E>
struct EnumJsonTexts {
  static constexpr bool kCustom = false;
};

template <class E>
concept DescribedEnum = std::is_enum_v<E> && requires {
  EnumTraits<E>::typeName;
  EnumTraits<E>::names;
};

namespace detail {

constexpr std::size_t countEnumNames(std::string_view list) {
  // Starts at 1 because commas only separate: "rule, global, direct" has two commas and three
  // names. A trailing comma would count one name too many.
  std::size_t n = 1;
  for (char c : list)
    if (c == ',') ++n;
  return n;
}

constexpr bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

template <std::size_t N>
constexpr std::array<std::string_view, N> splitEnumNames(std::string_view list) {
  std::array<std::string_view, N> out{};
  std::size_t idx = 0;
  std::size_t start = 0;
  // Runs one step past the last character, because the final name has no comma after it. The end
  // test comes first in the condition, so list[i] is not read at that step.
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ',') {
      std::string_view item = list.substr(start, i - start);
      while (!item.empty() && isBlank(item.front())) item.remove_prefix(1);
      while (!item.empty() && isBlank(item.back())) item.remove_suffix(1);
      // Done after trimming, since a blank at the end would hide the underscore. Just one is
      // removed: "auto_" becomes "auto".
      if (!item.empty() && item.back() == '_') item.remove_suffix(1);
      // Stores a view into the macro's string literal, which lives as long as the program, so
      // nothing is copied.
      out[idx++] = item;
      start = i + 1;
    }
  }
  return out;
}

}  // namespace detail

// The # operator takes the list before macro expansion, but the enum body is expanded. A member
// that is also a macro would therefore differ between the enum and its name.
#define VUSK_ENUM(E, ...)                                                             \
  enum class E { __VA_ARGS__ };                                                       \
  template <>                                                                         \
  struct EnumTraits<E> {                                                              \
    static constexpr std::string_view typeName = #E;                                  \
    static constexpr auto names =                                                     \
        ::vusk::detail::splitEnumNames<::vusk::detail::countEnumNames(#__VA_ARGS__)>( \
            #__VA_ARGS__);                                                            \
  }

// The assertion compares only the number of texts. Their order is not checked and must follow the
// member order.
#define VUSK_ENUM_TEXTS(E, ...)                                                        \
  template <>                                                                          \
  struct EnumJsonTexts<E> {                                                            \
    static constexpr bool kCustom = true;                                              \
    static constexpr std::array texts{__VA_ARGS__};                                    \
    static_assert(texts.size() == EnumTraits<E>::names.size(), "one text per member"); \
  }

template <DescribedEnum E>
constexpr std::size_t enumCount() {
  return EnumTraits<E>::names.size();
}

template <DescribedEnum E>
constexpr std::array<E, EnumTraits<E>::names.size()> enumValues() {
  std::array<E, EnumTraits<E>::names.size()> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<E>(i);
  return out;
}

template <DescribedEnum E>
constexpr std::string_view enumName(E e) {
  // A negative value becomes a huge unsigned number, so the single upper bound below catches both
  // ends and gives "?".
  const auto i = static_cast<std::size_t>(e);
  return i < EnumTraits<E>::names.size() ? EnumTraits<E>::names[i] : std::string_view("?");
}

template <DescribedEnum E>
constexpr std::string_view enumJsonText(E e) {
  // The branch must be `if constexpr`, because the default EnumJsonTexts has no texts member to
  // compile against. With custom texts, DnsMode::fakeIp has index 1 and gives "fake-ip", where
  // enumName gives "fakeIp".
  if constexpr (EnumJsonTexts<E>::kCustom) {
    const auto i = static_cast<std::size_t>(e);
    return i < EnumJsonTexts<E>::texts.size() ? std::string_view(EnumJsonTexts<E>::texts[i])
                                              : std::string_view("?");
  } else {
    return enumName(e);
  }
}

// "Mode.rule"
template <DescribedEnum E>
std::string enumTextForm(E e) {
  std::string out(EnumTraits<E>::typeName);
  out += '.';
  out += enumName(e);
  return out;
}

// Matches exactly, including case, and by the shortened name: "auto" finds auto_, while "auto_"
// finds nothing.
template <DescribedEnum E>
constexpr std::optional<E> enumFromName(std::string_view name) {
  for (std::size_t i = 0; i < EnumTraits<E>::names.size(); ++i)
    if (EnumTraits<E>::names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

template <DescribedEnum E>
constexpr std::optional<E> enumFromJsonText(std::string_view text) {
  for (E e : enumValues<E>())
    if (enumJsonText(e) == text) return e;
  return std::nullopt;
}

template <DescribedEnum E>
std::string toString(E e) {
  return enumTextForm(e);
}

// The supported JSON texts, quoted and comma-separated, for error messages.
template <DescribedEnum E>
std::string enumSupportedTexts() {
  std::string out;
  for (E e : enumValues<E>()) {
    // Each entry adds its quotes, so the result is empty only before the first member and no comma
    // leads the list.
    if (!out.empty()) out += ", ";
    out += '"';
    out += enumJsonText(e);
    out += '"';
  }
  return out;
}

// Lookup by JSON text; a text naming no member fails with an error that names the value and
// lists the supported values.
template <DescribedEnum E>
E enumFromJsonTextOrThrow(std::string_view text) {
  if (auto e = enumFromJsonText<E>(text)) return *e;
  throw std::invalid_argument("invalid value \"" + std::string(text) + "\" for " +
                              std::string(EnumTraits<E>::typeName) +
                              "; supported values: " + enumSupportedTexts<E>());
}

}  // namespace vusk
