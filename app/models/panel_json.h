#pragma once

// Reading and writing rules shared by the panel's records (snake_case keys). The lenient rules
// turn unreadable values into none, 0 or the field's default and never report them; strict and
// required rules fail the whole read with an error that names the field.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "models/record.h"

namespace vusk::panel {

VUSK_RECORD_OPERATORS;

// `value` null means absent.
std::optional<std::int64_t> readLenientInt(const Json& value);
std::optional<double> readLenientDouble(const Json& value);
double readLenientDoubleOrZero(const Json& value);
// Whole seconds since the epoch as a local time; fails (JsonReadError) outside the range of
// +-8.64e15 milliseconds.
std::optional<Timestamp> readEpochTime(const Json& value);
Timestamp epochSecondsToLocalTime(std::int64_t seconds);
std::int64_t epochSeconds(const Timestamp& t);
// true for a JSON true or the integer 1; false for anything else (texts "1" and "true" too).
bool readPanelFlag(const Json& value, bool absentDefault);
// Whole cents to currency units; none for anything unreadable.
std::optional<double> readPriceFromCents(const Json& value);
std::int64_t priceToCents(double price);  // rounded, halves away from zero
std::optional<std::string> readAnyAsText(const Json& value);
// More tolerant flag: 1 (number or text), JSON true, or the text "true" in any case.
bool readPanelBool(const Json& value);
// 0 (no restriction) or anything but a list: empty; a list: the text form of each element.
std::vector<std::string> readEmailWhitelist(const Json& value);
// The text form of a JSON value: texts as they are, others as JSON.
std::string jsonValueText(const Json& value);

struct LenientInt {
  void read(const Json& j, std::optional<std::int64_t>& out, const JsonOptions&) const {
    out = readLenientInt(j);
  }
};
struct LenientDouble {
  void read(const Json& j, std::optional<double>& out, const JsonOptions&) const {
    out = readLenientDouble(j);
  }
};
struct LenientDoubleOrZero {
  void read(const Json& j, double& out, const JsonOptions&) const {
    out = readLenientDoubleOrZero(j);
  }
  void readNull(double& out, const JsonOptions&) const { out = 0; }
};
struct AnyAsText {
  void read(const Json& j, std::optional<std::string>& out, const JsonOptions&) const {
    out = readAnyAsText(j);
  }
};

// Times as whole epoch seconds. lenient: readEpochTime; otherwise the value must be a number.
struct EpochTime {
  bool lenient = true;
  Json write(const std::optional<Timestamp>& t, const JsonOptions&) const {
    return t && t->isValid() ? Json(epochSeconds(*t)) : Json(nullptr);
  }
  Json write(const Timestamp& t, const JsonOptions&) const {
    return t.isValid() ? Json(epochSeconds(t)) : Json(nullptr);
  }
  void read(const Json& j, std::optional<Timestamp>& out, const JsonOptions&) const;
  void read(const Json& j, Timestamp& out, const JsonOptions& o) const {
    std::optional<Timestamp> t;
    read(j, t, o);
    out = t.value_or(Timestamp());
  }
};

// Panel flags: written back as 1 or 0 (null for none).
struct PanelFlag {
  bool absentDefault = false;
  Json write(const bool& b, const JsonOptions&) const { return Json(b ? 1 : 0); }
  Json write(const std::optional<bool>& b, const JsonOptions&) const {
    return b ? Json(*b ? 1 : 0) : Json(nullptr);
  }
  void read(const Json& j, bool& out, const JsonOptions&) const {
    out = readPanelFlag(j, absentDefault);
  }
  void read(const Json& j, std::optional<bool>& out, const JsonOptions&) const {
    out = readPanelFlag(j, absentDefault);
  }
  void readNull(bool& out, const JsonOptions&) const { out = absentDefault; }
  void readNull(std::optional<bool>& out, const JsonOptions&) const { out = absentDefault; }
};

struct PanelBool {
  Json write(const bool& b, const JsonOptions&) const { return Json(b ? 1 : 0); }
  void read(const Json& j, bool& out, const JsonOptions&) const { out = readPanelBool(j); }
  void readNull(bool& out, const JsonOptions&) const { out = false; }
};

struct PriceFromCents {
  Json write(const std::optional<double>& p, const JsonOptions&) const {
    return p ? Json(priceToCents(*p)) : Json(nullptr);
  }
  void read(const Json& j, std::optional<double>& out, const JsonOptions&) const {
    out = readPriceFromCents(j);
  }
};

struct EmailWhitelist {
  Json write(const std::vector<std::string>& list, const JsonOptions&) const {
    if (list.empty()) return Json(0);
    return Json(list);
  }
  void read(const Json& j, std::vector<std::string>& out, const JsonOptions&) const {
    out = readEmailWhitelist(j);
  }
};

// Copies a record into its twin (same fields in the same order).
template <class To, class From>
To copyTwin(const From& from) {
  To to{};
  constexpr auto fromFields = From::fields();
  constexpr auto toFields = To::fields();
  static_assert(std::tuple_size_v<decltype(fromFields)> == std::tuple_size_v<decltype(toFields)>);
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((to.*(std::get<I>(toFields).member) = from.*(std::get<I>(fromFields).member)), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<decltype(fromFields)>>{});
  return to;
}

// The two flavours of the panel's user API.
enum class Flavour { xboard, v2board };

}  // namespace vusk::panel
