/*
 * Drives each generic operation from the tuple of member pointers that a record's fields()
 * returns: std::apply unpacks the tuple, a fold visits the fields in declaration order, and an if
 * constexpr chain picks the treatment for each member type at compile time. Nested records, lists
 * and optionals recurse through the same functions. The chains in deepEqual, deepHash, textOf,
 * jsonWrite and jsonRead are separate, so a new member type has to be considered in each of them.
 * JsonOptions is passed down unchanged through the JSON recursion, and read errors collect their
 * path as they travel back up.
 */
#pragma once

// Value semantics of the data records, declared once per record as a list of fields:
//
//   struct Rule {
//     std::string id;
//     std::string value;
//     static constexpr std::string_view kName = "Rule";
//     static constexpr auto fields() {
//       return std::tuple{field("id", &Rule::id, kRequired), field("value", &Rule::value,
//       kRequired)};
//     }
//   };
//
// From that list come equality (`==`, deep rule: reals match bit-identically or numerically so a
// NaN matches the identical NaN and 0.0 matches -0.0; maps and sets ignore order), a hash
// consistent with it (std::hash and hashValue), the text form (toString, operator<<), copyWith
// with set()/clear()/edit() steps, and strict JSON reading and writing (toJson/fromJson) with
// keys in declaration order and integers kept apart from reals.

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "foundation/stored_value_protection.h"
#include "models/enum_traits.h"
#include "models/shared_list.h"

namespace vusk {

using Json = nlohmann::ordered_json;

// A map with text keys that keeps insertion order (JSON key order); record equality ignores the
// order. Entries are (key, value) pairs; keys are unique.
template <class V>
class TextMap {
 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;

  TextMap() = default;
  // When a key is repeated in the list, the later value wins but the entry keeps the position of
  // the first.
  TextMap(std::initializer_list<value_type> init) {
    for (const auto& e : init) insert_or_assign(e.first, e.second);
  }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Iteration hands out the stored pairs themselves, key included. Code that changes a key this
  // way must keep it unique, because lookups stop at the first match.
  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  // Scans from the front, so the cost of a lookup grows with the number of entries.
  iterator find(std::string_view key) {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const auto& e) { return e.first == key; });
  }
  const_iterator find(std::string_view key) const {
    return std::find_if(entries_.begin(), entries_.end(),
                        [&](const auto& e) { return e.first == key; });
  }
  bool contains(std::string_view key) const { return find(key) != end(); }
  const V& at(std::string_view key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("no entry " + std::string(key));
    return it->second;
  }
  // A missing key is appended with a value-initialized V. The returned reference lasts only until
  // a later insertion or removal moves the entries in the vector.
  V& operator[](std::string_view key) {
    auto it = find(key);
    if (it != end()) return it->second;
    entries_.emplace_back(std::string(key), V{});
    return entries_.back().second;
  }
  // Adds the entry unless the key is present; true when added.
  bool emplace(std::string key, V value) {
    if (contains(key)) return false;
    entries_.emplace_back(std::move(key), std::move(value));
    return true;
  }
  // Replacing a value leaves the entry where it was, so an update does not change the order in
  // which keys are written.
  void insert_or_assign(std::string key, V value) {
    auto it = find(key);
    if (it != end())
      it->second = std::move(value);
    else
      entries_.emplace_back(std::move(key), std::move(value));
  }
  // Later entries move up one place, which keeps the order but invalidates iterators and
  // references to them.
  bool erase(std::string_view key) {
    auto it = find(key);
    if (it == end()) return false;
    entries_.erase(it);
    return true;
  }

 private:
  std::vector<value_type> entries_;
};
using Timestamp = QDateTime;
using Duration = std::chrono::microseconds;

// A JSON value of the wrong kind, a missing required key or an unknown enumeration text.
// `path` names the field ("profiles[0].autoUpdateDuration").
class JsonReadError : public std::invalid_argument {
 public:
  // The base class is initialized first, so the message is built from path and reason before the
  // two are moved into the members.
  JsonReadError(std::string path, std::string reason)
      : std::invalid_argument(path.empty() ? reason : path + ": " + reason),
        path_(std::move(path)),
        reason_(std::move(reason)) {}
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  // Kept apart from the reason so that an outer reader can put its own key in front and build a
  // new error without taking the message text to pieces.
  std::string path_;
  std::string reason_;
};

// What a reader or writer needs beyond the record: the protection of stored secrets. Without a
// cipher secrets are written and read as they are, so toJson stays deterministic; the settings
// persistence passes the installed protection.
struct JsonOptions {
  // Borrowed: it must outlive the read or write that uses these options.
  const StoredValueCipher* cipher = nullptr;
};

// Field flags.
enum FieldFlag : unsigned {
  // Each flag is a bit of its own, so a field can combine several with |.
  kRequired = 1u << 0,    // missing or null fails the read
  kNoJson = 1u << 1,      // neither written nor read (run-time only)
  kSecret = 1u << 2,      // text form shows only "<set>" or "null"
  kMaskUrl = 1u << 3,     // text form shows the URL masked
  kNoEquality = 1u << 4,  // takes no part in equality and hash
};

// Has none of the codec hooks, so none of the codec concepts match it and the field goes through
// the generic jsonWrite and jsonRead.
struct DefaultCodec {};

// Describes one field: name appears in the text form, key in JSON. It stores a pointer to member
// rather than a value, so a single constexpr description serves every instance of T.
template <class T, class M, class Codec = DefaultCodec>
struct FieldDesc {
  std::string_view name;
  std::string_view key;
  M T::*member;
  unsigned flags = 0;
  Codec codec{};
  using Record = T;
  using Member = M;
};

// The name doubles as the JSON key; the overload below is for fields where the two differ.
template <class T, class M>
constexpr auto field(std::string_view name, M T::*member, unsigned flags = 0) {
  return FieldDesc<T, M>{name, name, member, flags, {}};
}
template <class T, class M>
constexpr auto field(std::string_view name, std::string_view key, M T::*member,
                     unsigned flags = 0) {
  return FieldDesc<T, M>{name, key, member, flags, {}};
}
// Attaches a codec whose hooks take the place of the generic JSON handling for this field. Hooks
// the codec lacks fall back to the generic code.
template <class T, class M, class Codec>
constexpr auto fieldWith(std::string_view name, std::string_view key, M T::*member, Codec codec,
                         unsigned flags = 0) {
  return FieldDesc<T, M, Codec>{name, key, member, flags, codec};
}

// Being a class with a callable static fields() is all it takes to opt in; no base class or
// registration is needed.
template <class T>
concept Described = std::is_class_v<T> && requires {
  T::fields();
};

// ---------------------------------------------------------------------------------------------
// Type traits used by the generic operations.

namespace detail {
// These traits match exact types without const or references. That suffices because the generic
// functions take const V& and deduce V bare.
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};
// Counts as a vector, so jsonRead also builds it with reserve and push_back, and the type has to
// offer both.
template <class T>
struct IsVector<SharedList<T>> : std::true_type {};
// A span owns no storage, so it is a sequence for comparing, hashing, printing and writing but not
// for reading.
template <class T>
struct IsSpan : std::false_type {};
template <class T, std::size_t N>
struct IsSpan<std::span<T, N>> : std::true_type {};
template <class T>
struct IsSet : std::false_type {};
template <class T, class C, class A>
struct IsSet<std::set<T, C, A>> : std::true_type {};
template <class T>
struct IsTextMap : std::false_type {};
template <class V>
struct IsTextMap<TextMap<V>> : std::true_type {};
// A std::map is handled like a TextMap. Its keys must be usable as JSON object keys once the
// record is written or read.
template <class K, class V, class C, class A>
struct IsTextMap<std::map<K, V, C, A>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
constexpr bool kIsSequence = IsVector<T>::value || IsSpan<T>::value;

template <class T>
concept HasKName = requires {
  T::kName;
};
template <class T>
concept HasTypeName = requires {
  T::typeName();
};
// A record's textForm replaces the field-by-field text entirely. The kSecret and kMaskUrl flags
// are then not applied, so textForm has to do any hiding itself.
template <class T>
concept HasCustomText = requires(const T& t) {
  { T::textForm(t) } -> std::convertible_to<std::string>;
};
// The nested requires tests the value, so declaring kXorHash as false leaves the normal hash in
// place.
template <class T>
concept XorHash = requires {
  requires T::kXorHash;
};
template <class T>
concept HasTypeTestEquality = requires {
  requires T::kEqualAcrossFamily;
};

// Each codec hook is detected separately, so a codec defines only those it needs. A true result
// from omit leaves the key out of the output altogether.
template <class Codec, class M>
concept CodecOmits = requires(const Codec& c, const M& m) {
  { c.omit(m) } -> std::convertible_to<bool>;
};
template <class Codec, class M>
concept CodecWrites = requires(const Codec& c, const M& m, const JsonOptions& o) {
  { c.write(m, o) } -> std::convertible_to<Json>;
};
template <class Codec, class M>
concept CodecReads = requires(const Codec& c, const Json& j, M& m, const JsonOptions& o) {
  c.read(j, m, o);
};
// Called when the key is missing or null. Without this hook the member keeps the value that T{}
// gave it.
template <class Codec, class M>
concept CodecReadsNull = requires(const Codec& c, M& m, const JsonOptions& o) {
  c.readNull(m, o);
};

// The new seed depends on the old one through the shifts, so combining the same values in another
// order generally gives another result. Lists and record fields rely on that.
inline std::size_t hashCombine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}
}  // namespace detail

// A typeName() function takes precedence over kName, so a generic record can build its name from
// its type arguments.
template <class T>
std::string recordName() {
  if constexpr (detail::HasTypeName<T>)
    return std::string(T::typeName());
  else
    return std::string(T::kName);
}

// Names of type arguments in the text form of generic records.
template <class T>
std::string typeNameOf() {
  // bool is tested before the integral types because it is one of them. The names nest, so a
  // vector of optional int gives "List<int?>".
  if constexpr (std::is_same_v<T, std::string>)
    return "String";
  else if constexpr (std::is_same_v<T, bool>)
    return "bool";
  else if constexpr (std::is_integral_v<T>)
    return "int";
  else if constexpr (std::is_floating_point_v<T>)
    return "double";
  else if constexpr (std::is_same_v<T, Json>)
    return "dynamic";
  else if constexpr (DescribedEnum<T>)
    return std::string(EnumTraits<T>::typeName);
  else if constexpr (Described<T>)
    return recordName<T>();
  else if constexpr (detail::IsVector<T>::value)
    return "List<" + typeNameOf<typename T::value_type>() + ">";
  else if constexpr (detail::IsOptional<T>::value)
    return typeNameOf<typename T::value_type>() + "?";
  else
    return "Object";
}

// ---------------------------------------------------------------------------------------------
// Callbacks held by screen-state records: equal when they are the same function bound to the
// same object (made by bind), or copies of the same callback.

template <class Sig>
class Callback {
 public:
  // An empty callback has an empty identity, so all empty callbacks of one signature are equal.
  Callback() = default;
  // The constraint stops this template from taking over the copying of a Callback, which would
  // wrap it in a new function and give it a new identity.
  template <class F>
  requires(!std::is_same_v<std::decay_t<F>, Callback>) explicit Callback(F f)
      : fn_(std::make_shared<std::function<Sig>>(std::move(f))) {
    // The address of the shared function object serves as identity. Copies share it, while
    // wrapping the same lambda twice gives two unequal callbacks. It cannot be reused while a copy
    // is alive, because each copy holds a reference.
    identity_ = std::to_string(reinterpret_cast<std::uintptr_t>(fn_.get()));
  }
  // Binding the same method to the same object twice gives equal callbacks, although each call
  // allocates its own function. The object is captured as a raw pointer and must outlive every
  // call made through the callback.
  template <class Obj, class Method>
  static Callback bind(Obj* object, Method method) {
    Callback c;
    c.fn_ = std::make_shared<std::function<Sig>>([object, method](auto&&... args) {
      return (object->*method)(std::forward<decltype(args)>(args)...);
    });
    // A pointer to member cannot be converted to an integer, so its bytes are used, followed by
    // the object's address as digits.
    c.identity_.assign(reinterpret_cast<const char*>(&method), sizeof(method));
    c.identity_ += std::to_string(reinterpret_cast<std::uintptr_t>(object));
    return c;
  }
  // Also false when an empty std::function was wrapped, in which case fn_ is set but has nothing
  // to call.
  explicit operator bool() const { return fn_ && *fn_; }
  template <class... A>
  decltype(auto) operator()(A&&... args) const {
    // Requires a callback that holds a function; test it with operator bool first.
    return (*fn_)(std::forward<A>(args)...);
  }
  bool operator==(const Callback& o) const { return identity_ == o.identity_; }
  std::size_t hash() const { return std::hash<std::string>{}(identity_); }

 private:
  std::shared_ptr<std::function<Sig>> fn_;
  std::string identity_;
};

template <class T>
struct IsCallback : std::false_type {};
template <class Sig>
struct IsCallback<Callback<Sig>> : std::true_type {};

// ---------------------------------------------------------------------------------------------
// Deep equality.

bool jsonDeepEqual(const Json& a, const Json& b);
// Has to agree with jsonDeepEqual: a change to what counts as equal there needs the matching
// change here.
std::size_t jsonDeepHash(const Json& j);

// Each test covers what the other rejects: 0.0 and -0.0 differ in their bits, and a NaN is never
// == to itself. Two NaNs with different bits stay unequal.
inline bool realEqual(double a, double b) { return a == b || std::memcmp(&a, &b, sizeof a) == 0; }

template <Described T>
bool recordEqual(const T& a, const T& b);

// Two different types can match only when both are sequences, which lets a vector be compared with
// a SharedList or a span element by element.
template <class V, class W = V>
bool deepEqual(const V& a, const W& b) {
  if constexpr (!std::is_same_v<V, W>) {
    if constexpr (detail::kIsSequence<V> && detail::kIsSequence<W>) {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!deepEqual(a[i], b[i])) return false;
      return true;
    } else {
      return false;
    }
  } else if constexpr (std::is_floating_point_v<V>) {
    return realEqual(a, b);
  } else if constexpr (Described<V>) {
    return a == b;  // a record's own equality where it departs, else recordEqual
  } else if constexpr (detail::IsOptional<V>::value) {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || deepEqual(*a, *b);
  } else if constexpr (detail::IsSharedPtr<V>::value) {
    // The same pointer, or two nulls, settles the matter without visiting the pointee. Otherwise
    // the pointed-to values decide, so separate allocations can still be equal.
    if (a == b) return true;
    if (!a || !b) return false;
    return deepEqual(*a, *b);
  } else if constexpr (detail::kIsSequence<V>) {
    // Sequence types that can tell they share storage skip the element walk; the requires test
    // keeps this compiling for those that cannot.
    if constexpr (requires { a.sharesEntriesWith(b); })
      if (a.sharesEntriesWith(b)) return true;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!deepEqual(a[i], b[i])) return false;
    return true;
  } else if constexpr (detail::IsSet<V>::value) {
    if (a.size() != b.size()) return false;
    // Membership is decided by the set's own ordering, not by deepEqual. With equal sizes and
    // unique elements, checking one direction is enough.
    for (const auto& x : a)
      if (!b.contains(x)) return false;
    return true;
  } else if constexpr (detail::IsTextMap<V>::value) {
    if (a.size() != b.size()) return false;
    for (const auto& [k, v] : a) {
      // Looked up by key, not by position, so insertion order has no influence.
      auto it = b.find(k);
      if (it == b.end() || !deepEqual(v, it->second)) return false;
    }
    return true;
  } else if constexpr (std::is_same_v<V, Json>) {
    return jsonDeepEqual(a, b);
  } else {
    // Texts, enumerations, timestamps, durations and callbacks end here and use their own ==.
    return a == b;
  }
}

// Equality between values of any two types: false when the types differ (the runtime type,
// including the type arguments of generic records, takes part).
template <class A, class B>
bool valueEquals(const A& a, const B& b) {
  // Two different record types are compared only when both opt in through kEqualAcrossFamily, and
  // then the left-hand type's equalAcrossFamily decides.
  if constexpr (std::is_same_v<A, B>)
    return deepEqual(a, b);
  else if constexpr (Described<A> && Described<B> && detail::HasTypeTestEquality<A> &&
                     detail::HasTypeTestEquality<B>)
    return A::equalAcrossFamily(a, b);
  else
    return false;
}

template <Described T>
bool recordEqual(const T& a, const T& b) {
  if (&a == &b) return true;
  bool equal = true;
  // The fold visits each field, but once one differs the && skips the remaining comparisons.
  std::apply(
      [&](const auto&... f) {
        ((equal =
              equal && ((f.flags & kNoEquality) != 0 || deepEqual(a.*(f.member), b.*(f.member)))),
         ...);
      },
      T::fields());
  return equal;
}

// A record with its own non-template operator== overrides this one, because overload resolution
// prefers a non-template on an equal match.
template <Described T>
bool operator==(const T& a, const T& b) {
  return recordEqual(a, b);
}

// ---------------------------------------------------------------------------------------------
// Deep hash: lists combine in order, sets and maps sum (order does not count), reals that are
// numerically equal hash alike.

template <class V>
std::size_t deepHash(const V& v);

inline std::size_t realHash(double d) {
  if (d == 0) d = 0;  // -0.0 hashes like 0.0
  // NaNs are hashed by their bits because realEqual matches them by their bits.
  if (std::isnan(d)) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return std::hash<std::uint64_t>{}(bits);
  }
  return std::hash<double>{}(d);
}

// The type name seeds the hash, so two record types with the same field values normally hash
// differently. The name text is up to the compiler, so the result is not fit for storing.
template <Described T>
std::size_t hashValue(const T& record) {
  std::size_t seed = 0;
  if constexpr (!detail::XorHash<T>) seed = std::hash<std::string_view>{}(typeid(T).name());
  // Fields marked kNoEquality are skipped just as in recordEqual; hashing one would let equal
  // records hash differently. With kXorHash there is no type seed and the field order does not
  // count, so different types with the same field hashes agree.
  std::apply(
      [&](const auto&... f) {
        (((f.flags & kNoEquality) != 0
              ? void()
              : void(seed = detail::XorHash<T>
                                ? (seed ^ deepHash(record.*(f.member)))
                                : detail::hashCombine(seed, deepHash(record.*(f.member))))),
         ...);
      },
      T::fields());
  return seed;
}

// Whatever deepEqual calls equal must come out alike here, so the branches follow the same kinds
// of types.
template <class V>
std::size_t deepHash(const V& v) {
  if constexpr (std::is_floating_point_v<V>) {
    return realHash(v);
  } else if constexpr (Described<V>) {
    return hashValue(v);
  } else if constexpr (detail::IsOptional<V>::value) {
    return v ? deepHash(*v) : std::size_t{0x6e756c6c};
  } else if constexpr (detail::IsSharedPtr<V>::value) {
    return v ? deepHash(*v) : std::size_t{0x6e756c6c};
  } else if constexpr (detail::kIsSequence<V>) {
    // Going through hashCombine makes position count, so [1, 2] and [2, 1] normally differ.
    std::size_t seed = 0x4c697374;
    for (const auto& x : v) seed = detail::hashCombine(seed, deepHash(x));
    return seed;
  } else if constexpr (detail::IsSet<V>::value) {
    // Unsigned addition gives the same total in whatever order it is done, and overflow simply
    // wraps.
    std::size_t sum = 0x536574;
    for (const auto& x : v) sum += deepHash(x);
    return sum;
  } else if constexpr (detail::IsTextMap<V>::value) {
    std::size_t sum = 0x4d6170;
    // The unequal weights stop a key and its value from being interchangeable. The seed and
    // weights match the object case of jsonDeepHash.
    for (const auto& [k, x] : v) sum += 3 * deepHash(k) + 7 * deepHash(x);
    return sum;
  } else if constexpr (std::is_same_v<V, Json>) {
    return jsonDeepHash(v);
  } else if constexpr (std::is_same_v<V, QDateTime>) {
    // QDateTime compares moments in time, so the hash uses the moment too: the same instant in two
    // time zones hashes alike. All invalid values give 0.
    return v.isValid() ? std::hash<qint64>{}(v.toMSecsSinceEpoch()) : 0;
  } else if constexpr (std::is_same_v<V, Duration>) {
    return std::hash<std::int64_t>{}(v.count());
  } else if constexpr (std::is_enum_v<V>) {
    return std::hash<std::underlying_type_t<V>>{}(static_cast<std::underlying_type_t<V>>(v));
  } else if constexpr (IsCallback<V>::value) {
    return v.hash();
  } else {
    return std::hash<V>{}(v);
  }
}

// ---------------------------------------------------------------------------------------------
// Text form.

// Compact JSON text; bytes that are not UTF-8 are replaced instead of failing.
inline std::string dumpJson(const Json& j) {
  return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string realText(double d);
std::string durationText(Duration d);
std::string timestampText(const QDateTime& t);
// A URL as a text form may show it: scheme and masked host, the rest hidden.
std::string maskUrlForText(std::string_view url);

template <Described T>
std::string toString(const T& record);

template <class V>
std::string textOf(const V& v) {
  // The text is added without quotes or escaping, so this form is for people to read and cannot be
  // parsed back. The order of the branches matters: bool must come before the integral types, or
  // true would print as 1.
  if constexpr (std::is_same_v<V, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<V, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_integral_v<V>) {
    return std::to_string(v);
  } else if constexpr (std::is_floating_point_v<V>) {
    return realText(v);
  } else if constexpr (DescribedEnum<V>) {
    return enumTextForm(v);
  } else if constexpr (Described<V>) {
    return toString(v);
  } else if constexpr (detail::IsOptional<V>::value || detail::IsSharedPtr<V>::value) {
    return v ? textOf(*v) : std::string("null");
  } else if constexpr (detail::kIsSequence<V>) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      out += textOf(v[i]);
    }
    return out + "]";
  } else if constexpr (detail::IsSet<V>::value) {
    std::string out = "{";
    bool first = true;
    for (const auto& x : v) {
      if (!first) out += ", ";
      first = false;
      out += textOf(x);
    }
    return out + "}";
  } else if constexpr (detail::IsTextMap<V>::value) {
    std::string out = "{";
    bool first = true;
    for (const auto& [k, x] : v) {
      if (!first) out += ", ";
      first = false;
      out += textOf(k) + ": " + textOf(x);
    }
    return out + "}";
  } else if constexpr (std::is_same_v<V, Json>) {
    // A JSON text on its own is shown bare, while one inside a list or object keeps its quotes
    // because the whole tree is dumped.
    return v.is_string() ? v.template get<std::string>() : dumpJson(v);
  } else if constexpr (std::is_same_v<V, QDateTime>) {
    return timestampText(v);
  } else if constexpr (std::is_same_v<V, Duration>) {
    return durationText(v);
  } else if constexpr (IsCallback<V>::value) {
    return v ? "Closure" : "null";
  } else {
    // Unknown types still compile and print a placeholder, unlike jsonWrite and jsonRead, which
    // refuse them at compile time.
    return "?";
  }
}

// Decides between "<set>" and "null" for a secret. An empty text counts as nothing, even inside an
// optional; values of other types always count as something.
template <class V>
bool holdsSomething(const V& v) {
  if constexpr (detail::IsOptional<V>::value)
    return v.has_value() && holdsSomething(*v);
  else if constexpr (std::is_same_v<V, std::string>)
    return !v.empty();
  else
    return true;
}

// Masking applies to texts and optional texts. A kMaskUrl field of another type is printed by
// textOf.
template <class V>
std::string maskedUrlText(const V& v) {
  if constexpr (detail::IsOptional<V>::value)
    return v ? maskedUrlText(*v) : std::string("null");
  else if constexpr (std::is_same_v<V, std::string>)
    return maskUrlForText(v);
  else
    return textOf(v);
}

// Produces, for instance, Rule(id: a, value: b). The secret flag is tested before the mask flag,
// so a field carrying both shows only "<set>" or "null".
template <Described T>
std::string toString(const T& record) {
  if constexpr (detail::HasCustomText<T>) {
    return T::textForm(record);
  } else {
    std::string out = recordName<T>() + "(";
    bool first = true;
    std::apply(
        [&](const auto&... f) {
          (
              [&] {
                if (!first) out += ", ";
                first = false;
                out += f.name;
                out += ": ";
                const auto& value = record.*(f.member);
                if (f.flags & kSecret)
                  out += holdsSomething(value) ? "<set>" : "null";
                else if (f.flags & kMaskUrl)
                  out += maskedUrlText(value);
                else
                  out += textOf(value);
              }(),
              ...);
        },
        T::fields());
    return out + ")";
  }
}

template <Described T>
std::ostream& operator<<(std::ostream& os, const T& record) {
  return os << toString(record);
}

// Records are found by argument-dependent lookup in namespace vusk; a namespace nested in vusk
// that declares records brings the operators in with this line.
#define VUSK_RECORD_OPERATORS \
  using ::vusk::operator==;   \
  using ::vusk::operator<<

// ---------------------------------------------------------------------------------------------
// Copy-with: copyWith(record, set(&R::field, value), clear(&R::optionalField),
//                     edit(&R::nested, set(&N::field, value)))
// A set() of nothing (std::nullopt) clears an optional field and keeps a required one.

template <class T, class M, class V>
struct SetStep {
  // M and V are separate types so that a value merely convertible to the member, or std::nullopt,
  // can be held until copyWith applies the step.
  M T::*member;
  V value;
  void operator()(T& target) const {
    if constexpr (detail::IsOptional<M>::value) {
      // Assigning std::nullopt or an empty optional clears the member; a plain value fills it.
      target.*member = value;
    } else if constexpr (std::is_same_v<std::decay_t<V>, std::nullopt_t>) {
      // A required field cannot be set to nothing: it keeps its value.
    } else if constexpr (detail::IsOptional<std::decay_t<V>>::value) {
      // An optional value for a required field acts as "change only if given": empty leaves the
      // field as it was.
      if (value) target.*member = *value;
    } else {
      target.*member = value;
    }
  }
};

// V is deduced from the argument, so a string literal is kept as a pointer and becomes a
// std::string only when the step runs.
template <class T, class M, class V>
auto set(M T::*member, V value) {
  return SetStep<T, M, V>{member, std::move(value)};
}

// Built on SetStep, so clearing a field that is not optional compiles but leaves the value alone.
template <class T, class M>
auto clear(M T::*member) {
  return SetStep<T, M, std::nullopt_t>{member, std::nullopt};
}

// Applies its steps to the nested record in place, so its fields that no step names keep their
// values. Edits can be nested to any depth.
template <class T, class M, class... Steps>
struct EditStep {
  M T::*member;
  std::tuple<Steps...> steps;
  void operator()(T& target) const {
    auto& nested = target.*member;
    if constexpr (detail::IsOptional<M>::value) {
      // An edit never creates a missing nested record; to fill an empty optional, use set() before
      // the edit.
      if (!nested) return;  // nothing to edit
      std::apply([&](const auto&... s) { (s(*nested), ...); }, steps);
    } else {
      std::apply([&](const auto&... s) { (s(nested), ...); }, steps);
    }
  }
};

template <class T, class M, class... Steps>
auto edit(M T::*member, Steps... steps) {
  return EditStep<T, M, Steps...>{member, std::tuple<Steps...>{std::move(steps)...}};
}

// Works on a copy and leaves the source untouched. Steps run from left to right, so an edit()
// after a set() of the same member changes the newly set value.
template <class T, class... Steps>
T copyWith(const T& source, const Steps&... steps) {
  T out = source;
  (steps(out), ...);
  return out;
}

// ---------------------------------------------------------------------------------------------
// JSON.

template <Described T>
Json toJson(const T& record, const JsonOptions& options = {});
template <Described T>
T fromJson(const Json& json, const JsonOptions& options = {});

namespace detail {
const char* jsonKindName(const Json& j);
[[noreturn]] void throwKind(const char* expected, const Json& j);
std::int64_t toInt64(const Json& j);  // any number, truncated toward zero, clamped
Json timestampToJson(const QDateTime& t);
QDateTime timestampFromJson(const Json& j);  // ISO-8601 text
}  // namespace detail

template <class V>
Json jsonWrite(const V& v, const JsonOptions& options) {
  if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, bool>) {
    return Json(v);
  } else if constexpr (std::is_integral_v<V>) {
    // Integers are stored as signed 64-bit, while the JSON parser stores non-negative ones as
    // unsigned. jsonDeepEqual evens out that difference.
    return Json(static_cast<std::int64_t>(v));
  } else if constexpr (std::is_floating_point_v<V>) {
    return Json(static_cast<double>(v));
  } else if constexpr (DescribedEnum<V>) {
    return Json(std::string(enumJsonText(v)));
  } else if constexpr (Described<V>) {
    return toJson(v, options);
  } else if constexpr (detail::IsOptional<V>::value) {
    // An empty optional is written as an explicit null. Leaving the key out takes a codec with
    // omit.
    return v ? jsonWrite(*v, options) : Json(nullptr);
  } else if constexpr (detail::kIsSequence<V> || detail::IsSet<V>::value) {
    Json out = Json::array();
    // A set comes out in its sorted order, so equal sets give the same list.
    for (const auto& x : v) out.push_back(jsonWrite(x, options));
    return out;
  } else if constexpr (detail::IsTextMap<V>::value) {
    Json out = Json::object();
    for (const auto& [k, x] : v) out[k] = jsonWrite(x, options);
    return out;
  } else if constexpr (std::is_same_v<V, Json>) {
    return v;
  } else if constexpr (std::is_same_v<V, QDateTime>) {
    return detail::timestampToJson(v);
  } else if constexpr (std::is_same_v<V, Duration>) {
    return Json(static_cast<std::int64_t>(v.count()));
  } else {
    // The condition depends on V, so it fires only when this branch is instantiated for an
    // unsupported type, such as a shared_ptr or a Callback.
    static_assert(sizeof(V) == 0, "no JSON form for this type");
  }
}

template <class V>
void jsonRead(const Json& j, V& out, const JsonOptions& options) {
  if constexpr (detail::IsOptional<V>::value) {
    // fromJson treats a null field as absent before it gets here, so for records this case serves
    // null entries in lists and maps.
    if (j.is_null()) {
      out.reset();
    } else {
      // The value is read into a local first, so a failure leaves out unchanged. The contained
      // type must be default-constructible.
      typename V::value_type value{};
      jsonRead(j, value, options);
      out = std::move(value);
    }
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (!j.is_string()) detail::throwKind("a text", j);
    out = j.get<std::string>();
  } else if constexpr (std::is_same_v<V, bool>) {
    if (!j.is_boolean()) detail::throwKind("a truth value", j);
    out = j.get<bool>();
  } else if constexpr (std::is_integral_v<V>) {
    if (!j.is_number()) detail::throwKind("a number", j);
    // Out-of-range numbers are held at the limits of V instead of wrapping: for an 8-bit unsigned
    // member 300 gives 255, -1 gives 0 and 2.9 gives 2.
    const std::int64_t n = detail::toInt64(j);
    out = static_cast<V>(
        std::clamp<std::int64_t>(n, std::numeric_limits<V>::min(),
                                 static_cast<std::int64_t>(std::numeric_limits<V>::max())));
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!j.is_number()) detail::throwKind("a number", j);
    out = j.get<double>();
  } else if constexpr (DescribedEnum<V>) {
    if (!j.is_string()) detail::throwKind("a text", j);
    out = enumFromJsonTextOrThrow<V>(j.get<std::string>());
  } else if constexpr (Described<V>) {
    if (!j.is_object()) detail::throwKind("an object", j);
    out = fromJson<V>(j, options);
  } else if constexpr (detail::IsVector<V>::value) {
    if (!j.is_array()) detail::throwKind("a list", j);
    // Elements collect in a local list that replaces out only at the end, so one bad element fails
    // the whole read without leaving a partial list behind.
    V list;
    list.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
      typename V::value_type x{};
      try {
        jsonRead(j[i], x, options);
      } catch (const JsonReadError& e) {
        // The dot is added only before a field name: a failure in name of element 2 gives
        // "[2].name", and one in a nested list gives "[2][0]".
        throw JsonReadError("[" + std::to_string(i) + "]" +
                                (e.path().empty() || e.path()[0] == '[' ? "" : ".") + e.path(),
                            e.reason());
      } catch (const std::exception& e) {
        // This handler has to come second, since JsonReadError is itself a std::exception and
        // would lose its separate path here. It gives errors from other sources an index.
        throw JsonReadError("[" + std::to_string(i) + "]", e.what());
      }
      list.push_back(std::move(x));
    }
    out = std::move(list);
  } else if constexpr (detail::IsSet<V>::value) {
    if (!j.is_array()) detail::throwKind("a list", j);
    V s;
    for (const auto& e : j) {
      typename V::value_type x{};
      jsonRead(e, x, options);
      // Repeated elements collapse into one without an error.
      s.insert(std::move(x));
    }
    out = std::move(s);
  } else if constexpr (detail::IsTextMap<V>::value) {
    if (!j.is_object()) detail::throwKind("an object", j);
    V m;
    for (const auto& [k, e] : j.items()) {
      typename V::mapped_type x{};
      try {
        jsonRead(e, x, options);
      } catch (const std::exception& ex) {
        // The message of an inner error already contains its path, so that path becomes part of
        // the reason: a failure at a under key k reads "k: a: ...".
        throw JsonReadError(k, ex.what());
      }
      // Both map types offer emplace with a key and a value, so this line serves TextMap and
      // std::map alike.
      m.emplace(k, std::move(x));
    }
    out = std::move(m);
  } else if constexpr (std::is_same_v<V, Json>) {
    out = j;
  } else if constexpr (std::is_same_v<V, QDateTime>) {
    out = detail::timestampFromJson(j);
  } else if constexpr (std::is_same_v<V, Duration>) {
    if (!j.is_number()) detail::throwKind("a number", j);
    // The number is a count of microseconds, the same unit jsonWrite stores. A real is truncated
    // toward zero.
    out = Duration(detail::toInt64(j));
  } else {
    static_assert(sizeof(V) == 0, "no JSON form for this type");
  }
}

template <Described T>
Json toJson(const T& record, const JsonOptions& options) {
  Json out = Json::object();
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              // Tested at run time, so the code below is still compiled for a kNoJson field: its
              // type needs a JSON form or a codec with write once toJson is used on the record.
              if (f.flags & kNoJson) return;
              using M = typename std::decay_t<decltype(f)>::Member;
              using Codec = std::decay_t<decltype(f.codec)>;
              const M& value = record.*(f.member);
              // The compile-time test is needed because calling omit on a codec without it would
              // not compile.
              if constexpr (detail::CodecOmits<Codec, M>) {
                if (f.codec.omit(value)) return;
              }
              if constexpr (detail::CodecWrites<Codec, M>)
                out[std::string(f.key)] = f.codec.write(value, options);
              else
                out[std::string(f.key)] = jsonWrite(value, options);
            }(),
            ...);
      },
      T::fields());
  return out;
}

// Starts from a default-constructed record and looks up each declared field, so unknown keys in
// the JSON are ignored. The first field to fail, in declaration order, ends the read.
template <Described T>
T fromJson(const Json& json, const JsonOptions& options) {
  if (!json.is_object()) detail::throwKind("an object", json);
  T out{};
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (f.flags & kNoJson) return;
              using M = typename std::decay_t<decltype(f)>::Member;
              using Codec = std::decay_t<decltype(f.codec)>;
              M& value = out.*(f.member);
              const auto it = json.find(std::string(f.key));
              // Null counts the same as a missing key. An optional member whose default is not
              // empty therefore keeps that default even when the JSON says null.
              const bool absent = it == json.end() || it->is_null();
              try {
                if (absent) {
                  // Thrown inside the try so that the handler below adds the field's key. A
                  // required field fails here before its codec is consulted.
                  if (f.flags & kRequired) throw JsonReadError("", "required value is missing");
                  if constexpr (detail::CodecReadsNull<Codec, M>) f.codec.readNull(value, options);
                  return;
                }
                if constexpr (detail::CodecReads<Codec, M>)
                  f.codec.read(*it, value, options);
                else
                  jsonRead(*it, value, options);
              } catch (const JsonReadError& e) {
                std::string path(f.key);
                // Joins this key to the path from further in: "profiles" and "[0].id" give
                // "profiles[0].id", while "rule" and "id" give "rule.id".
                if (!e.path().empty()) path += (e.path()[0] == '[' ? "" : ".") + e.path();
                throw JsonReadError(path, e.reason());
              } catch (const std::exception& e) {
                // Errors from elsewhere, such as a codec, are turned into a JsonReadError, so
                // callers have one type to catch.
                throw JsonReadError(std::string(f.key), e.what());
              }
            }(),
            ...);
      },
      T::fields());
  return out;
}

// ---------------------------------------------------------------------------------------------
// Codecs shared by several records.

// A section that must be an object when present, but whose bad contents give the section's
// default instead of failing the enclosing record.
template <class R>
struct GuardedSection {
  void read(const Json& j, R& out, const JsonOptions& options) const {
    // Outside the try on purpose: a section of the wrong kind still fails the enclosing record,
    // and only errors in its contents are absorbed.
    if (!j.is_object()) detail::throwKind("an object", j);
    try {
      out = fromJson<R>(j, options);
    } catch (const std::exception&) {
      // One bad field resets the whole section, including the fields that were readable. The
      // result is R{}, even where the enclosing record gives this member other initial values.
      out = R{};
    }
  }
};

// An enumeration whose unknown texts give one member (a value that is no text still fails).
template <class E, E kFallback>
struct EnumOr {
  void read(const Json& j, E& out, const JsonOptions&) const {
    if (!j.is_string()) detail::throwKind("a text", j);
    // A missing or null key never reaches this codec, so it leaves the record's default rather
    // than kFallback.
    out = enumFromJsonText<E>(j.get<std::string>()).value_or(kFallback);
  }
};

// A secret text kept protected at rest: sealed on write and opened on read through the cipher
// of the options (unchanged without one). Lenient: a value that is not a text reads as "".
struct ProtectedText {
  bool lenient = false;
  Json write(const std::string& v, const JsonOptions& o) const {
    return Json(o.cipher ? o.cipher->protect(v) : v);
  }
  void read(const Json& j, std::string& out, const JsonOptions& o) const {
    if (!j.is_string()) {
      // Covers numbers, lists, objects and the like; fromJson handles null before calling the
      // codec.
      if (lenient) {
        out.clear();
        return;
      }
      detail::throwKind("a text", j);
    }
    const auto& s = j.get_ref<const std::string&>();
    out = o.cipher ? o.cipher->unprotect(s) : s;
  }
  // This pair of overloads lets the same codec serve optional texts. An empty optional is written
  // as null without involving the cipher.
  Json write(const std::optional<std::string>& v, const JsonOptions& o) const {
    return v ? write(*v, o) : Json(nullptr);
  }
  void read(const Json& j, std::optional<std::string>& out, const JsonOptions& o) const {
    std::string s;
    read(j, s, o);
    // The optional always ends up holding a text: with lenient set, a value of the wrong kind
    // gives an empty text, not an empty optional.
    out = std::move(s);
  }
};

// A field that is written but never read back (the reader stamps it).
struct WriteOnly {
  // Having a read that does nothing makes fromJson choose it over jsonRead, so the member keeps
  // its default. There is no write, so toJson uses the generic form.
  template <class M>
  void read(const Json&, M&, const JsonOptions&) const {}
};

}  // namespace vusk

// Lets records serve as keys in unordered containers. Because it relies on hashValue, kNoEquality
// fields do not affect the bucket, in line with recordEqual.
template <vusk::Described T>
struct std::hash<T> {
  std::size_t operator()(const T& v) const { return vusk::hashValue(v); }
};
