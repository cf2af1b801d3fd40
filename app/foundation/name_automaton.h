#pragma once

#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

namespace vusk {

// One Aho-Corasick automaton over a set of literal names. replaceAll() gives the same result as
// a regular expression that joins the names longest first: scanning left to right, the longest
// name that starts at the earliest place is replaced, and the scan continues after it. Thousands
// of names cost one pass over the text.
class NameAutomaton {
 public:
  NameAutomaton() = default;
  explicit NameAutomaton(const QStringList& names);

  bool empty() const { return patterns_ == 0; }
  QString replaceAll(const QString& text, const QString& replacement) const;

 private:
  struct Node {
    int fail = 0;
    int output = -1;  // nearest node on the failure chain (itself excluded) that ends a name
    int length = 0;   // length of the name ending here, 0 when none does
    int depth = 0;
  };
  int next(int node, char16_t c) const;
  static quint64 edgeKey(int node, char16_t c) {
    return (static_cast<quint64>(static_cast<quint32>(node)) << 16) | c;
  }

  std::vector<Node> nodes_{Node{}};
  std::unordered_map<quint64, int> edges_;
  int patterns_ = 0;
};

}  // namespace vusk
