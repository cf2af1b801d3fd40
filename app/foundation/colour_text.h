#pragma once

// Colours written as six hex digits ("2563EB", with or without a leading "#"), the form the
// brand colour is built in and stored under "brand_color_user_v1". Kept this low so the UI kit
// and the settings actions read and write it the same way.

#include <QString>
#include <cstdint>
#include <optional>

namespace vusk {

// Trims blanks, drops one leading "#", then takes exactly six hex digits (no sign, no "0x", no
// blank inside): the opaque ARGB value, none for anything else.
std::optional<std::int64_t> parseHexColor(const QString& text);
// Six upper-case hex digits of the colour's red, green and blue; the alpha is dropped.
QString colorToHex6(std::int64_t argb);

}  // namespace vusk
