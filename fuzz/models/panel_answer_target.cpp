// The panel request layer's answer handling under arbitrary input: the body decoding (of raw
// text and of decoded values), the envelope and its two data readers.

#include <exception>
#include <functional>
#include <string>

#include "panel_api/client/panel_request.h"
#include "panel_readers_target.h"

namespace vusk::fuzz {

namespace {
template <class F>
void attempt(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
    // A clear rejection is fine; only crashes and hangs are faults.
  }
}
}  // namespace

void readPanelBody(std::string_view text) {
  const Json body = std::string(text);
  attempt([&] { (void)panel_api::bodyAsJsonText(panel_api::decodePanelJson(body)); });
}

void readPanelAnswer(const Json& value) {
  attempt([&] { (void)panel_api::decodePanelJson(value); });
  (void)panel_api::bodyAsJsonText(value);
  (void)panel_api::envelopeSuccess(value);
  if (!value.is_object()) return;
  attempt([&] { (void)panel_api::parseApiResponse(value); });
  attempt([&] {
    (void)panel_api::parseApiResponse(value, [](const Json& d) { return Json(d.dump()); });
  });
  const std::function<Json(const Json&)> same = [](const Json& d) { return d; };
  attempt([&] { (void)panel_api::requireDataMap<Json>(value, same, QStringLiteral("读取")); });
  attempt([&] { (void)panel_api::optionalDataMap<Json>(value, same, QStringLiteral("读取")); });
}

}  // namespace vusk::fuzz
