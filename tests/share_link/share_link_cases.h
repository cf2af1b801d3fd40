#pragma once

// The table of share-link lines and what each must give. The fuzz target's seed corpus holds
// these lines (share_link_corpus_test checks that it still does).

#include <QByteArray>
#include <QString>

#include <ostream>
#include <string>
#include <vector>

namespace vusk::test {

struct ShareLinkCase {
  enum class Kind { Entry, Refused, Skipped };
  std::string name;  // test name: letters, digits and "_"
  QString line;
  Kind kind;
  std::string json;   // Entry: the entry, keys in order
  std::string field;  // Refused
  QString detail;     // Refused
};

inline QString b64(const char* text) {
  return QString::fromLatin1(QByteArray(text).toBase64(QByteArray::OmitTrailingEquals));
}
inline QString b64Padded(const char* text) {
  return QString::fromLatin1(QByteArray(text).toBase64());
}
inline QString b64Url(const QByteArray& bytes) {
  return QString::fromLatin1(
      bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}
inline QString vmessLink(const std::string& json) {
  return QStringLiteral("vmess://") + b64(json.c_str());
}

std::vector<ShareLinkCase> shareLinkCases();

// GoogleTest prints a case by its name (lines may hold control characters).
inline void PrintTo(const ShareLinkCase& c, std::ostream* os) { *os << c.name; }

}  // namespace vusk::test
