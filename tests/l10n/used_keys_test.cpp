// Every text the code asks for by key must be in the catalogue, with the catalogue's English as
// its default and as many arguments as the template has: a missing key does not fail at run
// time, it silently shows the English default in every language, and a missing argument
// silently drops a value from the text.
#include <QDirIterator>
#include <QHash>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "l10n_test_support.h"

namespace vusk {
namespace {

// One place where the code names a catalogue key.
struct KeyUse {
  std::string where;    // file:line
  std::string key;      // empty when the key is not a literal
  std::string english;  // the default written beside it
  int args = -1;        // arguments passed with it; -1 when passed later (a Msg)
};

// Reads the key uses of C++ source text in the forms the code may pass a key in:
//   userMessage("key", "English", args...)
//   Msg{"key", "English"}            (also as a function argument)
//   Msg name{"key", "English"};      const Msg name = {"key", "English"};
//   Msg table[] = {{"k1", "E1"}, {"k2", "E2"}};
// A userMessage call whose key is not a literal is returned with an empty key.
class KeyUseScanner {
 public:
  KeyUseScanner(std::string text, std::string file) : s_(std::move(text)), file_(std::move(file)) {}

  std::vector<KeyUse> scan() {
    std::vector<KeyUse> out;
    for (std::size_t i = 0; i < s_.size();) {
      if (skipCommentOrLiteral(i)) continue;
      if (isIdentStart(s_[i]) && (i == 0 || !isIdent(s_[i - 1]))) {
        std::size_t end = i;
        while (end < s_.size() && isIdent(s_[end])) ++end;
        const std::string word = s_.substr(i, end - i);
        if (word == "userMessage") readCall(i, end, out);
        if (word == "Msg") readMsg(i, end, out);
        i = end;
        continue;
      }
      ++i;
    }
    return out;
  }

 private:
  static bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
  static bool isIdent(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

  std::string where(std::size_t pos) const {
    return file_ + ":" + std::to_string(1 + std::count(s_.begin(), s_.begin() + pos, '\n'));
  }

  // Steps over a comment, a string or a character literal starting at i.
  bool skipCommentOrLiteral(std::size_t& i) const {
    if (s_.compare(i, 2, "//") == 0) {
      i = s_.find('\n', i);
      if (i == std::string::npos) i = s_.size();
      return true;
    }
    if (s_.compare(i, 2, "/*") == 0) {
      i = s_.find("*/", i + 2);
      i = i == std::string::npos ? s_.size() : i + 2;
      return true;
    }
    if (s_[i] == '"' || s_[i] == '\'') {
      if (!readLiteral(i)) ++i;
      return true;
    }
    return false;
  }

  void skipSpace(std::size_t& i) const {
    while (i < s_.size()) {
      if (std::isspace(static_cast<unsigned char>(s_[i]))) {
        ++i;
      } else if (s_.compare(i, 2, "//") == 0 || s_.compare(i, 2, "/*") == 0) {
        skipCommentOrLiteral(i);
      } else {
        break;
      }
    }
  }

  // One quoted literal at i (plain or raw); its value, with i past it.
  std::optional<std::string> readLiteral(std::size_t& i) const {
    if (s_.compare(i, 3, "R\"(") == 0) {
      const std::size_t end = s_.find(")\"", i + 3);
      if (end == std::string::npos) return std::nullopt;
      std::string v = s_.substr(i + 3, end - i - 3);
      i = end + 2;
      return v;
    }
    if (i >= s_.size() || (s_[i] != '"' && s_[i] != '\'')) return std::nullopt;
    const char quote = s_[i];
    std::string v;
    for (std::size_t j = i + 1; j < s_.size(); ++j) {
      const char c = s_[j];
      if (c == '\\' && j + 1 < s_.size()) {
        const char e = s_[++j];
        v += e == 'n' ? '\n' : e == 't' ? '\t' : e;
      } else if (c == quote) {
        i = j + 1;
        return v;
      } else if (c == '\n') {
        return std::nullopt;
      } else {
        v += c;
      }
    }
    return std::nullopt;
  }

  // Adjacent string literals joined, as the compiler joins them.
  std::optional<std::string> readStrings(std::size_t& i) const {
    skipSpace(i);
    if (i >= s_.size() || (s_[i] != '"' && s_.compare(i, 3, "R\"(") != 0)) return std::nullopt;
    std::string v;
    while (i < s_.size() && (s_[i] == '"' || s_.compare(i, 3, "R\"(") == 0)) {
      auto part = readLiteral(i);
      if (!part) return std::nullopt;
      v += *part;
      skipSpace(i);
    }
    return v;
  }

  bool expect(std::size_t& i, char c) const {
    skipSpace(i);
    if (i < s_.size() && s_[i] == c) {
      ++i;
      return true;
    }
    return false;
  }

  // The arguments after the English default, up to the call's closing parenthesis.
  int countArgs(std::size_t i) const {
    skipSpace(i);
    if (i < s_.size() && s_[i] == ')') return 0;
    if (i >= s_.size() || s_[i] != ',') return -1;
    int commas = 0;
    int depth = 0;
    for (++i; i < s_.size();) {
      if (skipCommentOrLiteral(i)) continue;
      const char c = s_[i++];
      if (c == '(' || c == '[' || c == '{') ++depth;
      if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) return commas + 1;
        --depth;
      }
      if (c == ',' && depth == 0) ++commas;
    }
    return -1;
  }

  void readCall(std::size_t start, std::size_t i, std::vector<KeyUse>& out) const {
    if (!expect(i, '(')) return;  // a mention, not a call
    KeyUse use{where(start), {}, {}, -1};
    if (auto key = readStrings(i)) {
      use.key = *key;
      if (expect(i, ',')) {
        if (auto english = readStrings(i)) {
          use.english = *english;
          use.args = countArgs(i);
        }
      }
    }
    out.push_back(std::move(use));
  }

  bool readPair(std::size_t& i, std::size_t start, std::vector<KeyUse>& out) const {
    auto key = readStrings(i);
    if (!key || !expect(i, ',')) return false;
    auto english = readStrings(i);
    if (!english || !expect(i, '}')) return false;
    out.push_back(KeyUse{where(start), *key, *english, -1});
    return true;
  }

  void readMsg(std::size_t start, std::size_t i, std::vector<KeyUse>& out) const {
    skipSpace(i);
    if (i < s_.size() && isIdentStart(s_[i])) {  // the name of a declared text or table
      while (i < s_.size() && isIdent(s_[i])) ++i;
      skipSpace(i);
      if (i < s_.size() && s_[i] == '[') {
        i = s_.find(']', i);
        if (i == std::string::npos) return;
        ++i;
      }
    }
    expect(i, '=');
    if (!expect(i, '{')) return;
    skipSpace(i);
    if (i < s_.size() && s_[i] == '{') {  // a table: {{"k", "E"}, ...}
      while (expect(i, '{')) {
        if (!readPair(i, start, out)) return;
        if (!expect(i, ',')) return;
      }
      return;
    }
    readPair(i, start, out);
  }

  std::string s_;
  std::string file_;
};

std::vector<KeyUse> scanText(const std::string& text) {
  return KeyUseScanner(text, "fixture").scan();
}

TEST(KeyUseScannerTest, ReadsEveryFormAKeyIsPassedIn) {
  const std::string fixture = R"cpp(
    // userMessage("commented", "Not read")
    const QString a = userMessage("k1", "One " "joined", value, f(x, y));
    const Msg named{"k2", "Two \"quoted\""};
    const Msg assigned = {"k3", "Three"};
    const Msg table[] = {{"k4", "Four"}, {"k5", "Five"},};
    show(failureText(Msg{"k6", "Six"}, error));
    QString textOf(const Msg& m) { return m.text(); }
    const QString b = userMessage(key, english);
    const QString c = userMessage("k7", R"(Seven {1})");
  )cpp";
  const auto uses = scanText(fixture);
  struct Expected {
    const char* key;
    const char* english;
    int args;
  };
  const std::vector<Expected> expected{{"k1", "One joined", 2}, {"k2", "Two \"quoted\"", -1},
                                       {"k3", "Three", -1},     {"k4", "Four", -1},
                                       {"k5", "Five", -1},      {"k6", "Six", -1},
                                       {"", "", -1},            {"k7", "Seven {1}", 0}};
  ASSERT_EQ(uses.size(), expected.size());
  for (std::size_t i = 0; i < uses.size(); ++i) {
    EXPECT_EQ(uses[i].key, expected[i].key) << i;
    EXPECT_EQ(uses[i].english, expected[i].english) << i;
    EXPECT_EQ(uses[i].args, expected[i].args) << i;
  }
}

struct TableRow {
  QString english;
  int arity = 0;
};

QHash<QString, TableRow> catalogue() {
  QHash<QString, TableRow> rows;
  for (const auto& row : test::readTsv(QStringLiteral(VUSK_L10N_TABLE))) {
    rows.insert(row.at(0), TableRow{row.at(3), row.at(1).toInt()});
  }
  return rows;
}

// The faults of the uses against the table, one line each.
QStringList faultsOf(const std::vector<KeyUse>& uses, const QHash<QString, TableRow>& table) {
  QStringList faults;
  for (const KeyUse& use : uses) {
    const QString where = QString::fromStdString(use.where);
    const QString key = QString::fromStdString(use.key);
    if (key.isEmpty()) {
      faults << where + QStringLiteral(": key is not a literal (pass a Msg instead)");
      continue;
    }
    const auto row = table.constFind(key);
    if (row == table.constEnd()) {
      faults << where + QStringLiteral(": key not in the catalogue: ") + key;
      continue;
    }
    if (QString::fromStdString(use.english) != row->english) {
      faults << where + QStringLiteral(": English default of ") + key + QStringLiteral(" is \"") +
                    QString::fromStdString(use.english) + QStringLiteral("\", the table has \"") +
                    row->english + u'"';
    }
    if (use.args >= 0 && use.args != row->arity) {
      faults << where + QStringLiteral(": ") + key + QStringLiteral(" takes ") +
                    QString::number(row->arity) + QStringLiteral(" arguments, passed ") +
                    QString::number(use.args);
    }
  }
  return faults;
}

TEST(KeyUseScannerTest, AnUncataloguedKeyFailsInEveryForm) {
  const QHash<QString, TableRow> table{{QStringLiteral("known"), {QStringLiteral("Known {1}"), 1}}};
  const struct {
    const char* source;
    const char* fault;
  } cases[] = {
      {R"(userMessage("missing", "x");)", "key not in the catalogue: missing"},
      {R"(const Msg m{"missing", "x"};)", "key not in the catalogue: missing"},
      {R"(f(Msg{"missing", "x"});)", "key not in the catalogue: missing"},
      {R"(const Msg t[] = {{"known", "Known {1}"}, {"missing", "x"}};)",
       "key not in the catalogue: missing"},
      {R"(userMessage(name, english);)", "key is not a literal"},
      {R"(userMessage("known", "Known {1}");)", "known takes 1 arguments, passed 0"},
      {R"(userMessage("known", "Known {N}", n);)", "English default of known"},
  };
  for (const auto& c : cases) {
    const QStringList faults = faultsOf(scanText(c.source), table);
    ASSERT_EQ(faults.size(), 1) << c.source;
    EXPECT_TRUE(faults.front().contains(QLatin1String(c.fault)))
        << c.source << " -> " << faults.front().toStdString();
  }
  EXPECT_TRUE(faultsOf(scanText(R"(userMessage("known", "Known {1}", n);)"), table).isEmpty());
}

TEST(UsedKeysTest, EveryKeyTheCodeAsksForIsCataloguedWithItsEnglishAndArguments) {
  const QHash<QString, TableRow> table = catalogue();
  ASSERT_FALSE(table.isEmpty());
  std::vector<KeyUse> uses;
  QDirIterator it(QStringLiteral(VUSK_APP_SOURCES),
                  {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // The accessor itself declares userMessage and Msg.
    if (path.endsWith(QLatin1String("foundation/user_messages.h")) ||
        path.endsWith(QLatin1String("foundation/user_messages.cpp"))) {
      continue;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const std::string relative =
        path.mid(QStringLiteral(VUSK_APP_SOURCES).size() + 1).toStdString();
    for (KeyUse& use : KeyUseScanner(file.readAll().toStdString(), relative).scan()) {
      uses.push_back(std::move(use));
    }
  }
  EXPECT_GT(uses.size(), 50u);
  const QStringList faults = faultsOf(uses, table);
  EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

}  // namespace
}  // namespace vusk
