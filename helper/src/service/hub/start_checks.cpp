/*
 * Decides whether a core may be started, stopping at the first check that fails and returning a
 * text that says why. For the arguments, validateStartArgs loads the auth key, pairs up the flags,
 * has validateHomeDir prove the home by its marker file and hands the canonical home to
 * validateConfigPath, so the home has to come first. For the program, verifyCoreExecutable
 * compares the folder and then the SHA-256 digest. The hashing functions share DigestCtx. Nothing
 * is kept between calls except the locale used for lower-casing.
 */
#include "service/hub/start_checks.h"

#include <fcntl.h>
#include <locale.h>
#include <openssl/evp.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "service/hub/text.h"
#include "vusk_core_digest.h"

#ifndef VUSK_ALLOWED_CORE_DIGEST
#define VUSK_ALLOWED_CORE_DIGEST VUSK_SHIPPED_CORE_SHA256
#endif
#ifndef VUSK_HELPER_HONOUR_TOKEN
// With 0 the environment is not consulted for a digest; a build has to define this as non-zero to
// open that branch.
#define VUSK_HELPER_HONOUR_TOKEN 0
#endif

namespace vusk::helper {
namespace fs = std::filesystem;

namespace {

// The marker holds a key of a few dozen bytes; anything far larger is no marker of ours and
// is not read into memory.
constexpr size_t kMarkerReadLimit = 64 * 1024;

// Writes two digits a byte, high half first: 0x4F becomes "4f", so the 32 bytes of a SHA-256 give
// 64 characters.
std::string hex(const unsigned char* data, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 0xF];
  }
  return out;
}

// Carries one hash from start to end: the constructor begins it, update may run many times, and
// finish runs once, because OpenSSL needs a new init after the final step. The smart pointer frees
// the context when the object goes out of scope.
struct DigestCtx {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
  DigestCtx() { EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr); }
  void update(const void* data, size_t n) { EVP_DigestUpdate(ctx.get(), data, n); }
  std::string finish() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(ctx.get(), out, &len);
    return hex(out, len);
  }
};

// The marker's text; the empty text when it cannot be read or is implausibly large.
std::string readMarker(const fs::path& path) {
  // O_NOFOLLOW makes the open fail on a link, and O_NONBLOCK keeps the open from waiting for a
  // writer if the name leads to a FIFO.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A read error drops what was gathered, so a partly read marker is not compared with the
      // key.
      if (n < 0) text.clear();
      break;
    }
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMarkerReadLimit) {
      text.clear();
      break;
    }
  }
  ::close(fd);
  return text;
}

// Compares whole components, so /data/app2 does not count as lying under /data/app although the
// text begins alike. Equal paths also give true, which is why validateConfigPath tests for
// equality itself.
bool startsWithComponents(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;  // a trailing separator of the prefix
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

// ASCII is mapped by hand and does not depend on the locale. The locale is created on first use
// and kept for the life of the process; if that fails, other code points come back unchanged.
char32_t lowerCodePoint(char32_t cp) {
  static locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp - 'A' + 'a' : cp;
  if (!utf8) return cp;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), utf8));
}

// The size of the code point picks the number of bytes: U+20AC is below 0x10000 and becomes E2 82
// AC. The value is not checked, so callers pass code points decoded from valid text.
void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

// The differences of all byte pairs are gathered with OR, so the running time does not tell where
// the first mismatch lies. Only unequal lengths end it early.
bool constantTimeEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool coreDigestOverrideAllowed() { return VUSK_HELPER_HONOUR_TOKEN != 0; }

std::string allowedCoreDigest() {
  if (coreDigestOverrideAllowed()) {
    // An unset, empty or non-UTF-8 value falls through to the digest fixed at build time.
    if (const char* token = std::getenv("TOKEN"); token && *token && isValidUtf8(token))
      return token;
  }
  return VUSK_ALLOWED_CORE_DIGEST;
}

std::string sha256Hex(std::string_view bytes) {
  DigestCtx d;
  d.update(bytes.data(), bytes.size());
  return d.finish();
}

// Hashes from the descriptor's current position to the end of the file and leaves the descriptor
// open; closing it is up to the caller.
Checked<std::string> sha256FdHex(int fd) {
  DigestCtx d;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return refusal(osErrorText(errno));
    }
    if (n == 0) break;
    d.update(buf, static_cast<size_t>(n));
  }
  return d.finish();
}

Checked<std::string> sha256FileHex(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return refusal(osErrorText(errno));
  auto result = sha256FdHex(fd);
  ::close(fd);
  return result;
}

// Builds the path up from the root and looks at each prefix without following links: for /a/b/c it
// tests /a, /a/b and /a/b/c. Each of them has to exist, the last one included.
Checked<fs::path> checkPathSafety(const std::string& label, const std::string& pathText) {
  // The system would take the path only up to the NUL: a path holding one is malformed.
  if (pathText.find('\0') != std::string::npos) return refusal(label + " contains a NUL character");
  const fs::path path(pathText);
  if (!path.is_absolute()) return refusal(label + " must be absolute");
  fs::path prefix;
  for (const auto& part : path) {
    if (part == path.root_name() && !part.empty() && prefix.empty()) {
      prefix /= part;
      continue;
    }
    if (part == path.root_directory()) {
      prefix /= part;
      continue;
    }
    if (part.empty()) continue;  // a trailing separator
    // The loop joins parts as text, while the system resolves '..' only after following what
    // stands before it, so the prefixes tested could differ from the folders really passed
    // through.
    if (part == "..") return refusal(label + " contains '..'");
    prefix /= part;
    std::error_code ec;
    const auto st = fs::symlink_status(prefix, ec);
    if (ec || st.type() == fs::file_type::not_found)
      return refusal(
          label + " cannot be resolved: " +
          osErrorText(ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory)));
    if (st.type() == fs::file_type::symlink)
      return refusal(label + " contains symlink: " + prefix.string());
  }
  std::error_code ec;
  auto canonical = fs::canonical(path, ec);
  if (ec) return refusal(label + " cannot be resolved: " + osErrorText(ec));
  return canonical;
}

// Needs a non-empty key: readMarker returns empty text on failure, and that would equal an empty
// key. validateStartArgs turns an empty key away before it calls this.
Checked<fs::path> validateHomeDir(const std::string& home, const std::string& key) {
  auto safe = checkPathSafety("-d", home);
  if (failed(safe)) return safe;
  const fs::path dir = safe.value();
  std::error_code ec;
  const auto st = fs::status(dir, ec);
  if (ec || st.type() != fs::file_type::directory)
    return refusal(std::string("-d is not a directory"));
  const fs::path marker = dir / ".helper_auth";
  const auto mst = fs::symlink_status(marker, ec);
  // Only a plain file counts: reading a FIFO or device the user placed there would stall or
  // misuse the service.
  if (ec || mst.type() != fs::file_type::regular)
    return refusal(std::string("-d outside data dir (no .helper_auth)"));
  // Trimming lets the marker end in a newline; the key itself is compared as it is.
  if (!constantTimeEquals(trimmed(readMarker(marker)), key))
    return refusal(std::string("-d outside data dir (.helper_auth mismatch)"));
  return dir;
}

// The home has to be canonical already, because it is compared component by component with the
// canonical form of the configuration path.
Checked<fs::path> validateConfigPath(const fs::path& canonicalHome, const std::string& config) {
  auto safe = checkPathSafety("-f", config);
  if (failed(safe)) return safe;
  const fs::path file = safe.value();
  if (file == canonicalHome || !startsWithComponents(file, canonicalHome))
    return refusal(std::string("-f outside data dir"));
  std::error_code ec;
  const auto st = fs::status(file, ec);
  if (ec || st.type() != fs::file_type::regular) return refusal(std::string("-f is not a file"));
  return file;
}

std::optional<std::string> validateStartArgs(const std::optional<std::vector<std::string>>& args) {
  const std::string key = loadHelperAuthKey();
  if (key.empty()) return std::string("helper auth key unavailable");
  if (!args) return std::string("missing args (-d <home> -f <config> required)");
  std::optional<std::string> home, config;
  const auto& list = *args;
  // Arguments are taken in pairs: for {"-f", "/h/c", "-d", "/h"} the flag at i = 0 fills config
  // and the one at i = 2 fills home, so the order of the pairs is free.
  for (size_t i = 0; i < list.size(); i += 2) {
    const std::string& flag = list[i];
    if (flag != "-d" && flag != "-f") return "disallowed arg: " + flag;
    // A value that starts with '-' is taken for the next flag. An empty value passes here and is
    // refused by checkPathSafety as not absolute.
    if (i + 1 >= list.size() || (!list[i + 1].empty() && list[i + 1][0] == '-'))
      return "flag " + flag + " missing value";
    auto& slot = flag == "-d" ? home : config;
    if (slot) return "duplicate flag " + flag;
    slot = list[i + 1];
  }
  if (!home) return std::string("missing -d");
  if (!config) return std::string("missing -f");
  auto dir = validateHomeDir(*home, key);
  if (failed(dir)) return failureText(dir);
  auto file = validateConfigPath(dir.value(), *config);
  if (failed(file)) return failureText(file);
  return std::nullopt;
}

Checked<std::string> verifyCoreExecutable(const std::string& path) {
  auto self = ownExecutablePath();
  if (failed(self)) return refusal("cannot locate helper executable: " + failureText(self));
  std::error_code ec;
  // canonical follows links, so the folder test below judges the place of the real file and not
  // that of a link to it.
  const fs::path core = fs::canonical(fs::path(path), ec);
  if (ec) return refusal("core path cannot be resolved: " + osErrorText(ec));
  // ownExecutablePath is canonical already; resolving it again keeps the two steps apart.
  const fs::path helper = fs::canonical(self.value(), ec);
  if (ec) return refusal("helper path cannot be resolved: " + osErrorText(ec));
  if (core.parent_path() != helper.parent_path())
    return refusal("core must be in the helper's own directory (" + helper.parent_path().string() +
                   "), got " + core.string());
  const auto st = fs::symlink_status(core, ec);
  if (ec) return refusal("core path cannot be read: " + osErrorText(ec));
  if (st.type() == fs::file_type::symlink)
    return refusal("core path is a symlink: " + core.string());
  if (st.type() == fs::file_type::directory)
    return refusal("core path is not a file: " + core.string());
  if (!isValidUtf8(core.string())) return refusal(std::string("core path is not valid UTF-8"));
  auto digest = sha256FileHex(core);
  const std::string actual = failed(digest) ? std::string() : digest.value();
  const std::string allowed = allowedCoreDigest();
  // A file that cannot be hashed never matches, not even a build that fixed no digest.
  if (failed(digest) || actual != allowed)
    return refusal(
        "The SHA256 hash of the program requesting execution is: " + actual +
        ". The helper program only allows execution of applications with the SHA256 hash: " +
        allowed + ".");
  return core.string();
}

std::string stripVerbatimPrefix(std::string_view path) {
  std::string text;
  // The longer prefix is tested first because the four-character one also matches it.
  // "\\?\UNC\Srv\X" ends up as "\\srv\x", and "\\?\C:\App" as "c:\app".
  if (path.size() >= 8 && path.substr(0, 8) == "\\\\?\\UNC\\")
    text = "\\\\" + std::string(path.substr(8));
  else if (path.size() >= 4 && path.substr(0, 4) == "\\\\?\\")
    text = std::string(path.substr(4));
  else
    text = std::string(path);
  for (auto& c : text)
    if (c == '/') c = '\\';
  // Lower-case code point by code point; bytes that are not UTF-8 stay as they are.
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence; 0 marks a byte that cannot begin one.
    size_t len = c < 0x80             ? 1
                 : (c & 0xE0) == 0xC0 ? 2
                 : (c & 0xF0) == 0xE0 ? 3
                 : (c & 0xF8) == 0xF0 ? 4
                                      : 0;
    if (len == 0 || i + len > text.size() || !isValidUtf8(std::string_view(text).substr(i, len))) {
      out += text[i++];
      continue;
    }
    // The mask keeps the lead byte's payload bits: for a length of 3 it is 0xFF >> 4 = 0x0F, so
    // 0xE2 gives 2. Each following byte then adds six bits.
    char32_t cp = len == 1 ? c : c & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    appendUtf8(out, lowerCodePoint(cp));
    i += len;
  }
  return out;
}

}  // namespace vusk::helper
