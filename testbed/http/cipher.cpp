/*
 * Encodes and decodes Base64, and builds on it two reversible payload forms that XOR the text with
 * a repeating key; it also gives SHA digests as hex. The subscription form wraps Base64 around the
 * XOR of an inner Base64 text, while the document form XORs the text directly. Decoding undoes the
 * steps in reverse order with the same key.
 */
#include "testbed/http/cipher.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "testbed/common/text.h"

namespace vusk::testbed {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::string digestHex(std::string_view bytes, const EVP_MD* md) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &len, md, nullptr);
  return hexOf(out.data(), len);
}
}  // namespace

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Each started group of three bytes gives four characters: 5 bytes make 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  // Written as i + 2 so that an input shorter than two bytes cannot wrap the unsigned size.
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (i + 1 == bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                 (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::string base64Decode(std::string_view text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  bool padding = false;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padding = true;
      continue;
    }
    int v = sextet(c);
    // Only whitespace and further '=' may follow padding.
    if (v < 0 || padding) throw std::invalid_argument("not Base64");
    // Old bits shift out at the top; only the low bits not yet written matter.
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      // For "TWE=", 19 and 22 give 1238 with 12 bits held; 1238 >> 4 is 77, 'M'. Bits left over at
      // the end are dropped.
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

std::string xorWithKey(std::string_view bytes, std::string_view key) {
  std::string out(bytes);
  // Also keeps the modulo below from dividing by zero.
  if (key.empty()) return out;
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

std::string encipherSubscription(std::string_view config, std::string_view key) {
  return base64Encode(xorWithKey(base64Encode(config), key));
}

std::string decipherSubscription(std::string_view payload, std::string_view key) {
  // A wrong key usually turns the inner text into something that is not Base64, which throws
  // std::invalid_argument.
  return base64Decode(xorWithKey(base64Decode(payload), key));
}

std::string encipherDocument(std::string_view json, std::string_view key) {
  return base64Encode(xorWithKey(json, key));
}

std::string decipherDocument(std::string_view payload, std::string_view key) {
  return xorWithKey(base64Decode(payload), key);
}

std::string sha1Hex(std::string_view bytes) { return digestHex(bytes, EVP_sha1()); }
std::string sha256Hex(std::string_view bytes) { return digestHex(bytes, EVP_sha256()); }

}  // namespace vusk::testbed
