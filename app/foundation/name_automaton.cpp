/*
 * Turns a list of names into a trie with failure links and uses it to replace names in a text. The
 * constructor lays down the trie first, then links it breadth-first; next() follows those links
 * one character at a time. replaceAll() makes two passes: one over the text to note the longest
 * name starting at each place, one over those notes to build the result. Node 0 is the root, where
 * a search with no partial match rests.
 */
#include "foundation/name_automaton.h"

#include <algorithm>
#include <deque>

namespace vusk {

NameAutomaton::NameAutomaton(const QStringList& names) {
  // Edges live in a hash keyed by node and character, which cannot list a node's children; this
  // temporary table keeps them for the breadth-first pass.
  std::vector<std::vector<std::pair<char16_t, int>>> children(1);
  for (const QString& name : names) {
    if (name.isEmpty()) continue;
    int node = 0;
    for (QChar qc : name) {
      const char16_t c = qc.unicode();
      auto it = edges_.find(edgeKey(node, c));
      if (it != edges_.end()) {
        node = it->second;
        continue;
      }
      const int created = static_cast<int>(nodes_.size());
      Node n;
      n.depth = nodes_[static_cast<size_t>(node)].depth + 1;
      nodes_.push_back(n);
      children.emplace_back();
      edges_.emplace(edgeKey(node, c), created);
      children[static_cast<size_t>(node)].emplace_back(c, created);
      node = created;
    }
    // A name listed twice ends at the same node and counts once.
    if (nodes_[static_cast<size_t>(node)].length == 0) ++patterns_;
    nodes_[static_cast<size_t>(node)].length = static_cast<int>(name.size());
  }
  // Breadth-first: failure links and the output chain.
  std::deque<int> queue;
  for (auto [c, child] : children[0]) {
    nodes_[static_cast<size_t>(child)].fail = 0;
    queue.push_back(child);
  }
  while (!queue.empty()) {
    const int u = queue.front();
    queue.pop_front();
    for (auto [c, v] : children[static_cast<size_t>(u)]) {
      int f = nodes_[static_cast<size_t>(u)].fail;
      int target = 0;
      while (true) {
        auto it = edges_.find(edgeKey(f, c));
        if (it != edges_.end() && it->second != v) {
          target = it->second;
          break;
        }
        if (f == 0) break;
        f = nodes_[static_cast<size_t>(f)].fail;
      }
      Node& vn = nodes_[static_cast<size_t>(v)];
      vn.fail = target;
      const Node& tn = nodes_[static_cast<size_t>(target)];
      // The target is shallower than v, so breadth-first order has already settled its output.
      // With the names "ab" and "b", the node for "ab" gets the node for "b" here.
      vn.output = tn.length > 0 ? target : tn.output;
      queue.push_back(v);
    }
  }
}

int NameAutomaton::next(int node, char16_t c) const {
  while (true) {
    auto it = edges_.find(edgeKey(node, c));
    if (it != edges_.end()) return it->second;
    if (node == 0) return 0;
    node = nodes_[static_cast<size_t>(node)].fail;
  }
}

QString NameAutomaton::replaceAll(const QString& text, const QString& replacement) const {
  if (patterns_ == 0 || text.isEmpty()) return text;
  // longest[s] = length of the longest name that starts at s (0: none).
  std::vector<int> longest;
  int state = 0;
  const auto n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    state = next(state, text.at(i).unicode());
    int t = nodes_[static_cast<size_t>(state)].length > 0
                ? state
                : nodes_[static_cast<size_t>(state)].output;
    while (t > 0) {
      const int len = nodes_[static_cast<size_t>(t)].length;
      if (longest.empty()) longest.assign(static_cast<size_t>(n), 0);
      // The name ends at i, so it starts at i + 1 - len. In "ab", i = 1 with length 2 fills slot
      // 0; the shorter "b" fills slot 1, which the second pass jumps over.
      auto& slot = longest[static_cast<size_t>(i + 1 - len)];
      slot = std::max(slot, len);
      t = nodes_[static_cast<size_t>(t)].output;
    }
  }
  if (longest.empty()) return text;
  QString out;
  out.reserve(n);
  qsizetype i = 0;
  qsizetype copied = 0;
  while (i < n) {
    const int len = longest[static_cast<size_t>(i)];
    if (len > 0) {
      out += QStringView(text).mid(copied, i - copied);
      out += replacement;
      i += len;
      copied = i;
    } else {
      ++i;
    }
  }
  out += QStringView(text).mid(copied);
  return out;
}

}  // namespace vusk
