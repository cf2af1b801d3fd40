// Feeds arbitrary bytes to the share-link parser and checks what must hold for any input:
// nothing escapes; every entry has a known type, a port in 1..65535 and a well-formed port list;
// a line gives one entry, one error with a known field, or nothing; the same input gives the same
// output; and the result for a + "\n" + b is that of a followed by that of b.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "share_link/share_link_error.h"
#include "share_link/share_link_parser.h"

namespace {

using Entries = std::vector<nlohmann::ordered_json>;

// Aborts instead of throwing, so a failed check ends the process at once and cannot be caught by
// the handlers in LLVMFuzzerTestOneInput and reported as an escaped exception.
[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "share_link_fuzzer: %s %s\n", what, detail.c_str());
  std::abort();
}

// "^\d+([,-]\d+)+$"
bool isPortList(const std::string& text) {
  // Counts a number at the first digit of each run, and a separator is taken only straight after a
  // digit. "443,8443-8500" counts three and passes; "443" counts one, "443," ends outside a run
  // and "1,,2" meets a second separator, so these fail. Only the shape is checked, not the size of
  // the numbers.
  int numbers = 0;
  bool inDigits = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      if (!inDigits) ++numbers;
      inDigits = true;
    } else if ((c == ',' || c == '-') && inDigits) {
      inDigits = false;
    } else {
      return false;
    }
  }
  return inDigits && numbers >= 2;
}

// Gives one text per list so that two lists can be compared as strings. The JSON type keeps
// insertion order, so a different key order counts as a difference too.
std::string dumpAll(const Entries& entries) {
  std::string out;
  // dump() throws on invalid UTF-8, which an entry must never hold.
  for (const auto& entry : entries) out += entry.dump() + "\n";
  return out;
}

void checkEntry(const nlohmann::ordered_json& entry) {
  if (!entry.is_object()) fail("entry is not a map", entry.dump());
  const auto type = entry.find("type");
  if (type == entry.end() || !type->is_string()) fail("entry without type", entry.dump());
  const std::string t = type->get<std::string>();
  if (t != "ss" && t != "vmess" && t != "vless" && t != "trojan" && t != "hysteria2" &&
      t != "tuic" && t != "socks5" && t != "http") {
    fail("unknown type", entry.dump());
  }
  const auto port = entry.find("port");
  if (port == entry.end() || !port->is_number_integer()) fail("port not an integer", entry.dump());
  // An unsigned value too large for int64 turns negative here, so the lower bound catches it:
  // 18446744073709551615 becomes -1.
  const auto p = port->get<std::int64_t>();
  if (p < 1 || p > 65535) fail("port out of range", entry.dump());
  // The list is optional, but when present it must be a string; "port" is required either way.
  const auto ports = entry.find("ports");
  if (ports != entry.end() && (!ports->is_string() || !isPortList(ports->get<std::string>()))) {
    fail("malformed port list", entry.dump());
  }
  if (entry.find("name") == entry.end()) fail("entry without name", entry.dump());
}

void checkError(const vusk::ShareLinkError& error) {
  if (!vusk::isShareLinkErrorField(error.field)) fail("unknown field", error.field.toStdString());
  // Rebuilding the error from its field and detail must give an equal one, so no error may carry a
  // message of its own.
  if (!(vusk::newShareLinkError(error.field, error.detail) == error)) {
    fail("error differs from its field's", error.toString().toStdString());
  }
}

std::vector<QString> linesOf(const QString& text) {
  std::vector<QString> lines;
  qsizetype start = 0;
  // Runs one step past the last character so that a final line without a break is still taken.
  // Empty pieces are dropped, which makes "a\r\nb" two lines: the piece between the two break
  // characters has no length.
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
      if (i > start) lines.push_back(text.mid(start, i - start));
      start = i + 1;
    }
  }
  return lines;
}

// Parses the whole text once and then line by line, and requires both ways to agree on the
// entries, their order and the first error.
void checkText(const QString& text) {
  const Entries entries = vusk::parseShareLinks(text);
  const std::optional<vusk::ShareLinkError> first = vusk::firstShareLinkError(text);
  Entries fromLines;
  std::optional<vusk::ShareLinkError> firstFromLines;
  for (const QString& line : linesOf(text)) {
    const vusk::ShareLinkParseResult result = vusk::parseShareLinkChecked(line);
    // Exactly one of three shapes is allowed: a node alone, an error whose message is repeated in
    // the result, or nothing at all for a line that is skipped.
    const bool entryShape = result.node && !result.message && !result.error;
    const bool errorShape =
        !result.node && result.message && result.error && *result.message == result.error->message;
    const bool emptyShape = !result.node && !result.message && !result.error;
    if (!entryShape && !errorShape && !emptyShape) fail("mixed result", line.toStdString());
    if (result.node) {
      checkEntry(*result.node);
      fromLines.push_back(*result.node);
    }
    if (result.error) {
      checkError(*result.error);
      if (!firstFromLines) firstFromLines = result.error;
    }
    if (!(vusk::parseShareLinkChecked(line) == result)) fail("unstable result", line.toStdString());
  }
  if (dumpAll(entries) != dumpAll(fromLines)) fail("entries differ from the lines'");
  if (first != firstFromLines) fail("first error differs from the lines'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkText(QString::fromUtf8(bytes));

    // Joining two texts with a line break joins their results.
    const qsizetype half = bytes.size() / 2;
    // The cut is made in bytes and may split a UTF-8 character. Each half is therefore decoded by
    // itself and the joined text is built from the decoded halves, so that both sides of the
    // comparison see the same characters.
    const QString a = QString::fromUtf8(bytes.left(half));
    const QString b = QString::fromUtf8(bytes.mid(half));
    const QString joined = a + QLatin1Char('\n') + b;
    Entries expected = vusk::parseShareLinks(a);
    for (auto& entry : vusk::parseShareLinks(b)) expected.push_back(std::move(entry));
    if (dumpAll(vusk::parseShareLinks(joined)) != dumpAll(expected)) fail("joined entries differ");
    auto expectedError = vusk::firstShareLinkError(a);
    // An error in the first half comes earlier in the joined text, so the second half is asked
    // only when the first has none.
    if (!expectedError) expectedError = vusk::firstShareLinkError(b);
    if (vusk::firstShareLinkError(joined) != expectedError) fail("joined first error differs");
  } catch (const std::exception& e) {
    fail("exception escaped:", e.what());
  } catch (...) {
    fail("unknown exception escaped");
  }
  return 0;
}
