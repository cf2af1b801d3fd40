/*
 * Does the work behind the record operations that needs no templates: comparing and hashing JSON
 * trees, printing reals, durations and timestamps, masking URLs, and turning JSON values into C++
 * values or errors. The comparison and the hash both walk a tree recursively and must stay in
 * step, because values that compare equal have to hash alike. No state is kept between calls. Read
 * failures leave as JsonReadError with an empty path, which the calling readers fill in on the way
 * out.
 */
#include "models/record.h"

#include <QString>

#include <cstdio>

namespace vusk {

// Numbers are compared by value before kinds are looked at, so 5 held as unsigned equals 5 held as
// signed, and both equal 5.0. Everything else must be of the same kind to match.
bool jsonDeepEqual(const Json& a, const Json& b) {
  if (a.is_number() && b.is_number()) {
    if (a.is_number_float() || b.is_number_float())
      return realEqual(a.get<double>(), b.get<double>());
    if (a.is_number_unsigned() && b.is_number_unsigned())
      return a.get<std::uint64_t>() == b.get<std::uint64_t>();
    if (a.is_number_unsigned() || b.is_number_unsigned()) {
      const Json& u = a.is_number_unsigned() ? a : b;
      const Json& s = a.is_number_unsigned() ? b : a;
      // The sign is tested before the cast; without that, -1 would become the largest unsigned
      // number and match it.
      const auto sv = s.get<std::int64_t>();
      return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
    }
    return a.get<std::int64_t>() == b.get<std::int64_t>();
  }
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case Json::value_t::object: {
      // Keys are unique within an object, so equal sizes plus finding each key of a in b prove the
      // same key set, whatever the order.
      if (a.size() != b.size()) return false;
      for (const auto& [k, v] : a.items()) {
        const auto it = b.find(k);
        if (it == b.end() || !jsonDeepEqual(v, *it)) return false;
      }
      return true;
    }
    case Json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!jsonDeepEqual(a[i], b[i])) return false;
      return true;
    }
    default:
      return a == b;
  }
}

std::size_t jsonDeepHash(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return 0x6e756c6c;
    case Json::value_t::boolean:
      return j.get<bool>() ? 1231 : 1237;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      // Integers and reals of equal value compare equal, so they hash as reals.
      return realHash(j.get<double>());
    case Json::value_t::string:
      return std::hash<std::string>{}(j.get_ref<const std::string&>());
    case Json::value_t::array: {
      std::size_t seed = 0x4c697374;
      for (const auto& e : j) seed = detail::hashCombine(seed, jsonDeepHash(e));
      return seed;
    }
    case Json::value_t::object: {
      // A plain sum ignores key order, as the comparison does. The different weights let {"a":"b"}
      // and {"b":"a"} hash differently.
      std::size_t sum = 0x4d6170;
      for (const auto& [k, v] : j.items())
        sum += 3 * std::hash<std::string>{}(k) + 7 * jsonDeepHash(v);
      return sum;
    }
    default:
      return 0;
  }
}

std::string realText(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  // Gives the shortest text that reads back to the same double. 3.0 comes out as "3" and gains
  // ".0" below, so it still looks like a real; 1e+22 already has an e and is left alone.
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  std::string out(buf, res.ptr);
  if (out.find_first_of(".eEn") == std::string::npos) out += ".0";
  return out;
}

std::string durationText(Duration d) {
  // H:MM:SS.micros
  const std::int64_t count = d.count();
  const bool negative = count < 0;
  // The magnitude in unsigned arithmetic: the most negative count has no positive counterpart.
  const std::uint64_t us =
      negative ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  // For 3723000004 microseconds the parts are 1, 2, 3 and 4, printed as 1:02:03.000004. Hours are
  // not wrapped at 24.
  const std::uint64_t hours = us / 3'600'000'000ULL;
  const std::uint64_t minutes = (us / 60'000'000ULL) % 60;
  const std::uint64_t seconds = (us / 1'000'000ULL) % 60;
  const std::uint64_t micros = us % 1'000'000ULL;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%llu:%02llu:%02llu.%06llu", negative ? "-" : "",
                static_cast<unsigned long long>(hours), static_cast<unsigned long long>(minutes),
                static_cast<unsigned long long>(seconds), static_cast<unsigned long long>(micros));
  return buf;
}

std::string timestampText(const QDateTime& t) {
  if (!t.isValid()) return "null";
  return t.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

namespace {
// Checks the shape alone: four groups of one to three digits. No dot follows the last group, so it
// is checked after the loop.
bool isDottedIpv4(std::string_view h) {
  int dots = 0;
  int digits = 0;
  for (char c : h) {
    if (c == '.') {
      if (digits == 0 || digits > 3) return false;
      ++dots;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return false;
    }
  }
  return dots == 3 && digits >= 1 && digits <= 3;
}

std::string maskHostPart(std::string_view h) {
  if (h.empty()) return {};
  if (isDottedIpv4(h)) {
    const auto first = h.find('.');
    const auto last = h.rfind('.');
    return std::string(h.substr(0, first)) + ".***.***." + std::string(h.substr(last + 1));
  }
  // Up to six characters only the first is shown; longer hosts show three at each end, so
  // localhost becomes loc***ost.
  if (h.size() <= 6) return std::string(h.substr(0, 1)) + "***";
  return std::string(h.substr(0, 3)) + "***" + std::string(h.substr(h.size() - 3));
}
}  // namespace

std::string maskUrlForText(std::string_view url) {
  if (url.empty()) return {};
  const auto schemeEnd = url.find("://");
  // Text without a scheme cannot be split into parts to mask, so none of it is echoed.
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return "<set>";
  const std::string_view scheme = url.substr(0, schemeEnd);
  std::string_view rest = url.substr(schemeEnd + 3);
  const auto hostEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, hostEnd);
  // The last @ ends the user part, so a password that contains @ is dropped whole:
  // user:a@b@host:80 leaves host:80.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos)
    authority = authority.substr(at + 1);
  std::string_view host = authority;
  std::string port;
  // A bracketed IPv6 host has colons of its own, so it stays joined to its port and the two are
  // masked as one text.
  if (const auto colon = authority.rfind(':');
      colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    host = authority.substr(0, colon);
    port = std::string(authority.substr(colon));
  }
  if (host.empty()) return "<set>";
  std::string out = std::string(scheme) + "://" + maskHostPart(host) + port;
  // The marker appears only when something follows the first separator; a lone trailing slash adds
  // nothing.
  if (hostEnd != std::string_view::npos && hostEnd + 1 < rest.size()) out += "/***";
  return out;
}

namespace detail {

const char* jsonKindName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::boolean:
      return "a truth value";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a real";
    default:
      return "an unsupported value";
  }
}

// The path stays empty because only the enclosing reader knows which field or element was being
// read.
void throwKind(const char* expected, const Json& j) {
  throw JsonReadError("", std::string("expected ") + expected + ", got " + jsonKindName(j));
}

std::int64_t toInt64(const Json& j) {
  if (j.is_number_integer() && !j.is_number_unsigned()) return j.get<std::int64_t>();
  if (j.is_number_unsigned()) {
    const auto u = j.get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
               ? std::numeric_limits<std::int64_t>::max()
               : static_cast<std::int64_t>(u);
  }
  const double d = std::trunc(j.get<double>());
  // NaN fails both range tests below, so it needs its own exit before the cast.
  if (std::isnan(d)) return 0;
  // The bound is 2 to the power 63, the first double above the signed range. Casting such a value
  // would be undefined, so it is clamped first; -2.7 passes through and gives -2.
  if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}

Json timestampToJson(const QDateTime& t) {
  if (!t.isValid()) return Json(nullptr);
  return Json(t.toUTC().toString(Qt::ISODateWithMs).toStdString());
}

QDateTime timestampFromJson(const Json& j) {
  if (!j.is_string()) throwKind("a date-time text", j);
  const auto text = QString::fromStdString(j.get<std::string>()).trimmed();
  // Text that carries no offset is read as local time, whereas timestampToJson writes UTC.
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid())
    throw JsonReadError("", "not an ISO-8601 date-time: \"" + j.get<std::string>() + "\"");
  return t;
}

}  // namespace detail

}  // namespace vusk
