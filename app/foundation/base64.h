#pragma once

// Base64, read under the rules each kind of text was written by: the stored values this client
// writes itself, share links pasted from anywhere, keys in a configuration.

#include <optional>
#include <string>
#include <string_view>

namespace vusk {

enum class Base64Padding {
  required,  // the closing "=" complete the last group of four
  optional,  // the closing "=" are all there or all left out
  partial,   // any of the closing "=" may be left out
};

// The default is the strict standard form: "A-Z a-z 0-9 + /", whole groups of four with one or
// two closing "=", nothing else (no white space anywhere).
struct Base64Rules {
  // "-" and "_" are read as "+" and "/" too (texts written in the URL-safe alphabet).
  bool urlSafeToo = false;
  Base64Padding padding = Base64Padding::required;
  // The unused low bits of the last character must be zero, so a byte string has one text only.
  bool canonical = false;
};

// The bytes of `text`, or none when it breaks the rules. Data that leaves a single character
// over whole groups of four never decodes.
std::optional<std::string> base64Decode(std::string_view text, Base64Rules rules = {});

// The standard alphabet, padded.
std::string base64Encode(std::string_view bytes);

}  // namespace vusk
