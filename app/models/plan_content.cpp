/*
 * Turns a plan's content text into description HTML or into a badge. Both public functions drop
 * blank content first, then try contentList, then walk the items and read their texts with
 * textField, skipping items that are not objects. A WrongKind thrown on the way abandons whatever
 * was gathered and gives that function's own fallback: the content itself for the description, an
 * empty map for the badge.
 */
#include "models/plan_content.h"

#include <QString>

namespace vusk {

namespace {

// A field of the wrong kind ends the reading (the callers fall back).
struct WrongKind {};

// Goes through QString so that Unicode spaces are trimmed as well as ASCII ones.
std::string trimmed(const std::string& text) {
  return QString::fromStdString(text).trimmed().toStdString();
}

bool isBlank(const std::optional<std::string>& content) {
  return !content || trimmed(*content).empty();
}

// The list the content holds, or none when it is no JSON list.
std::optional<Json> contentList(const std::string& content) {
  // The false argument turns parse exceptions off, so ready HTML yields a discarded value to test
  // for instead of a throw.
  Json parsed = Json::parse(content, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_array()) return std::nullopt;
  return parsed;
}

// A text field: absent (or null) gives `fallback`; any other kind than text is WrongKind.
std::string textField(const Json& object, const char* key, const std::string& fallback) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  if (!it->is_string()) throw WrongKind{};
  return it->get<std::string>();
}

// Supported: true, a number equal to 1, or the text "1".
bool supported(const Json& item) {
  // Numbers are compared as double, so 1 and 1.0 both count and 2 does not. A text must match
  // exactly, so "true" does not count. Other kinds mean unsupported and, unlike in textField, do
  // not throw.
  const auto it = item.find("support");
  if (it == item.end()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_number()) return it->get<double>() == 1.0;
  if (it->is_string()) return it->get<std::string>() == "1";
  return false;
}

}  // namespace

std::optional<std::string> planFeaturesToHtml(const std::optional<std::string>& content) {
  if (isBlank(content)) return std::nullopt;
  const std::optional<Json> list = contentList(*content);
  if (!list) return content;
  std::string lines;
  try {
    for (const Json& item : *list) {
      if (!item.is_object()) continue;
      const std::string feature = trimmed(textField(item, "feature", std::string()));
      if (feature.empty()) continue;
      if (supported(item)) {
        lines += "<div style=\"margin:5px 0\"><span style=\"color:#22c55e\">\u2713</span>&nbsp;" +
                 feature + "</div>";
      } else {
        lines += "<div style=\"margin:5px 0;color:#8a93a8\"><span>\u2715</span>&nbsp;<s>" +
                 feature + "</s></div>";
      }
    }
  } catch (const WrongKind&) {
    // One field of the wrong kind drops the lines already built, so the caller gets the whole
    // original text and not a partial list.
    return content;
  }
  // A valid list can still leave nothing, for example [] or items without a feature; the result is
  // then none and not an empty wrapper.
  if (lines.empty()) return std::nullopt;
  return "<div style=\"text-align:left;line-height:1.4\">" + lines + "</div>";
}

TextMap<Json> parsePlanLabel(const std::optional<std::string>& content) {
  if (isBlank(content)) return {};
  const std::optional<Json> list = contentList(*content);
  if (!list) return {};
  try {
    for (const Json& item : *list) {
      if (!item.is_object()) continue;
      const auto label = item.find("label");
      if (label == item.end() || !label->is_object()) continue;
      const std::string text = trimmed(textField(*label, "text", std::string()));
      // A label with blank text is passed over before its colours are read, so a colour of the
      // wrong kind matters only on the label that is chosen. That label ends the search.
      if (text.empty()) continue;
      Json badge = Json::object();
      badge["text"] = text;
      badge["textColor"] = textField(*label, "textColor", "#ffffff");
      badge["background"] = textField(*label, "background", "#e8542f");
      return TextMap<Json>{{"label", badge}};
    }
  } catch (const WrongKind&) {
    return {};
  }
  return {};
}

}  // namespace vusk
