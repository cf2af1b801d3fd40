/*
 * Converts a plan model back to the panel's JSON shape and reduces link text to a comparable form.
 * Missing optional values stay in the object as null keys, so a reader can tell "unknown" from
 * zero. The link part repeats a strict decoder that rejects a whole round rather than returning
 * half-decoded text.
 */
#include "panel_api/user_centre/plan_json.h"

#include <QStringDecoder>
#include <cmath>

namespace vusk::panel_api {

namespace {

Json cents(const std::optional<double>& yuan) {
  // Values up to 9.0e13 become at most 9.0e15 after scaling, which is below 2^53, where a double
  // still holds whole numbers exactly. Larger, non-finite or missing prices become null.
  if (!yuan || !std::isfinite(*yuan) || std::fabs(*yuan) > 9.0e13) return Json();
  // Rounding matters because 19.99 * 100.0 lands just under 1999, and a plain cast would give
  // 1998.
  return static_cast<std::int64_t>(std::llround(*yuan * 100.0));
}

template <class T>
Json opt(const std::optional<T>& v) {
  return v ? Json(*v) : Json();
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One strict decoding round; none when the text is not valid percent-encoding or not UTF-8.
std::optional<QString> percentDecodeOnce(const QString& text) {
  const QByteArray in = text.toUtf8();
  QByteArray out;
  out.reserve(in.size());
  for (qsizetype i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out.append(in[i]);
      continue;
    }
    // Two characters must follow the percent sign, so "%4" is refused while "%41" gives 4 * 16 + 1
    // = 65, the letter A.
    if (i + 2 >= in.size()) return std::nullopt;
    const int hi = hexValue(in[i + 1]), lo = hexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.append(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  auto decoder = QStringDecoder(QStringDecoder::Utf8);
  // UTF-8 is decoded after the bytes are gathered, since one character may be spread over several
  // escapes.
  const QString result = decoder(out);
  if (decoder.hasError()) return std::nullopt;
  return result;
}

}  // namespace

Json planModelToJson(const panel::PlanModel& p) {
  Json j = Json::object();
  j["id"] = p.id;
  j["group_id"] = p.groupId;
  j["transfer_enable"] = p.transferEnable;
  j["name"] = p.name;
  j["tags"] = p.tags ? Json(*p.tags) : Json();
  j["speed_limit"] = opt(p.speedLimit);
  j["show"] = p.show ? 1 : 0;
  j["content"] = opt(p.content);
  j["onetime_price"] = cents(p.onetimePrice);
  j["month_price"] = cents(p.monthPrice);
  j["quarter_price"] = cents(p.quarterPrice);
  j["half_year_price"] = cents(p.halfYearPrice);
  j["year_price"] = cents(p.yearPrice);
  j["two_year_price"] = cents(p.twoYearPrice);
  j["three_year_price"] = cents(p.threeYearPrice);
  j["reset_price"] = cents(p.resetPrice);
  j["capacity_limit"] = p.capacityLimit;
  j["device_limit"] = opt(p.deviceLimit);
  j["sell"] = p.sell ? Json(*p.sell ? 1 : 0) : Json();
  j["renew"] = p.renew ? 1 : 0;
  j["reset_traffic_method"] = opt(p.resetTrafficMethod);
  j["sort"] = opt(p.sort);
  j["created_at"] = opt(p.createdAt);
  j["updated_at"] = opt(p.updatedAt);
  return j;
}

QString normaliseLinkText(const QString& text) {
  QString t = text;
  t.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  // "%2541" becomes "%41", then "A", and the third round changes nothing. A round that fails
  // leaves the result of the one before.
  for (int round = 0; round < 3; ++round) {
    const std::optional<QString> decoded = percentDecodeOnce(t);
    if (!decoded || *decoded == t) break;
    t = *decoded;
  }
  return t;
}

}  // namespace vusk::panel_api
