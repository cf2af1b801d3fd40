#pragma once

// Every field of a bag of hooks, in declaration order, for the wiring checks of the
// composition: a test names each field with what it expects of it, and a bag that gains a
// field no longer compiles against the test's list until the new field is named there.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vusk::test {

// What a test expects of one field of a hook bag.
struct HookField {
  enum class Kind {
    bound,    // a seam the composition must fill
    empty,    // left empty on purpose (the reason says why)
    pending,  // bound on another branch of the work (the reason says where)
    data,     // a value or a nested bag, not a seam of its own
  };
  const char* name;
  Kind kind = Kind::bound;
  const char* reason = "";
};
inline HookField bound(const char* name) { return {name, HookField::Kind::bound}; }
inline HookField emptyOnPurpose(const char* name, const char* reason) {
  return {name, HookField::Kind::empty, reason};
}
inline HookField pending(const char* name, const char* reason) {
  return {name, HookField::Kind::pending, reason};
}
inline HookField data(const char* name) { return {name, HookField::Kind::data}; }

namespace detail {

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {};

// Whether a field is a seam and, when it is, whether it is filled; none for a data field.
template <class F>
std::optional<bool> seamFilled(const F& field) {
  if constexpr (IsFunction<F>::value) {
    return static_cast<bool>(field);
  } else if constexpr (std::is_pointer_v<F>) {
    return field != nullptr;
  } else {
    return std::nullopt;
  }
}

template <std::size_t N, class T, class V>
void visitFields(const T& t, V&& v) {
  // clang-format off
  if constexpr (N == 5) { const auto& [a1, a2, a3, a4, a5] = t; (v(a1), v(a2), v(a3), v(a4), v(a5)); }
  else if constexpr (N == 6) { const auto& [a1, a2, a3, a4, a5, a6] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6)); }
  else if constexpr (N == 7) { const auto& [a1, a2, a3, a4, a5, a6, a7] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7)); }
  else if constexpr (N == 8) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8)); }
  else if constexpr (N == 9) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9)); }
  else if constexpr (N == 10) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10)); }
  else if constexpr (N == 11) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10), v(a11)); }
  else if constexpr (N == 12) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10), v(a11), v(a12)); }
  else if constexpr (N == 13) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10), v(a11), v(a12), v(a13)); }
  else if constexpr (N == 14) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10), v(a11), v(a12), v(a13), v(a14)); }
  else if constexpr (N == 15) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10), v(a11), v(a12), v(a13), v(a14), v(a15)); }
  else if constexpr (N == 16) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10), v(a11), v(a12), v(a13), v(a14), v(a15), v(a16)); }
  else if constexpr (N == 17) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10), v(a11), v(a12), v(a13), v(a14), v(a15), v(a16), v(a17)); }
  else if constexpr (N == 18) { const auto& [a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, a17, a18] = t; (v(a1), v(a2), v(a3), v(a4), v(a5), v(a6), v(a7), v(a8), v(a9), v(a10), v(a11), v(a12), v(a13), v(a14), v(a15), v(a16), v(a17), v(a18)); }
  else static_assert(N == 0, "add the field count here");
  // clang-format on
}

}  // namespace detail

// Checks one field against what is expected of it: a seam expected bound and left empty fails,
// and so does one named empty on purpose that is bound (its entry is stale).
template <class F>
void expectHookField(const char* bagName, const F& field, const HookField& e) {
  const std::optional<bool> filled = detail::seamFilled(field);
  const std::string where = std::string(bagName) + "." + e.name;
  if (!filled) {
    EXPECT_EQ(e.kind, HookField::Kind::data) << where << " is a value, not a seam";
    return;
  }
  switch (e.kind) {
    case HookField::Kind::bound:
      EXPECT_TRUE(*filled) << "seam left unwired: " << where;
      break;
    case HookField::Kind::empty:
      EXPECT_FALSE(*filled) << where << " is bound now; drop its reason (" << e.reason << ")";
      break;
    case HookField::Kind::pending:
      break;
    case HookField::Kind::data:
      ADD_FAILURE() << where << " is a seam; name what it expects";
      break;
  }
}

// Checks each field of `bag` against `expected`, one entry per field in declaration order. The
// list must name every field: a bag of another size does not compile (its structured binding
// fails).
template <std::size_t N, class T>
void expectHookFields(const char* bagName, const T& bag, const HookField (&expected)[N]) {
  static_assert(std::is_aggregate_v<T>, "a hook bag is an aggregate");
  std::size_t i = 0;
  detail::visitFields<N>(
      bag, [&](const auto& field) { expectHookField(bagName, field, expected[i++]); });
}

}  // namespace vusk::test
