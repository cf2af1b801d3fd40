#pragma once

// The XOR-and-Base64 schemes that the provider's side uses: the server extension's enciphered
// subscription and the enciphered remote-configuration document.

#include <string>
#include <string_view>

namespace vusk::testbed {

std::string base64Encode(std::string_view bytes);
// Standard alphabet; white space is skipped; throws std::invalid_argument on anything else.
std::string base64Decode(std::string_view text);

// byte i XOR key byte (i mod key length); an empty key leaves the bytes unchanged.
std::string xorWithKey(std::string_view bytes, std::string_view key);

// Base64(XOR(ASCII(Base64(UTF8(config))), UTF8(key))): what the server extension sends.
std::string encipherSubscription(std::string_view config, std::string_view key);
// The reverse of encipherSubscription (for checks in tests).
std::string decipherSubscription(std::string_view payload, std::string_view key);

// Base64(XOR(UTF8(json), UTF8(key))): an enciphered remote-configuration document.
std::string encipherDocument(std::string_view json, std::string_view key);
std::string decipherDocument(std::string_view payload, std::string_view key);

// Lower-case hexadecimal SHA-1 / SHA-256 of the bytes.
std::string sha1Hex(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);

}  // namespace vusk::testbed
