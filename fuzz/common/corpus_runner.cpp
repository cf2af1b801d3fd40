// Without libFuzzer: runs every corpus input through the target's entry point, then a bounded,
// seeded loop of mutated corpus inputs (bytes flipped, inserted, removed, repeated, dictionary
// tokens inserted, two inputs spliced). Deterministic for a given seed.
//
//   fuzz_<name> [--iterations N] [--seed S] [--dict FILE] <corpus folder or file>...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Stands in for the fuzzing engine: it takes the entry point that a fuzz target defines and drives
// it from an ordinary main. Arguments become a token list and a sorted file list, and the files
// are read into an in-memory corpus that stays unchanged from then on. Each corpus entry runs as
// it is first, then copies of randomly picked entries are altered and run. One random generator
// serves both the picking and the altering, so each draw depends on those before it. The target's
// return value is ignored, so a failure shows only if the target ends the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// Caps mutated inputs only; corpus files run at their full length.
constexpr std::size_t kMaxInput = 16384;

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns -1 for a non-hex character, which readDictionary uses to tell whether \x starts a byte
// escape.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// libFuzzer's dictionary lines: [name=]"text" with \\, \" and \xNN escapes; # starts a comment.
std::vector<std::string> readDictionary(const std::filesystem::path& path) {
  std::vector<std::string> tokens;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const auto open = line.find('"');
    const auto close = line.rfind('"');
    // A line with a single quote mark has open equal to close and is skipped, as is one with none.
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
    std::string token;
    for (std::size_t i = open + 1; i < close; ++i) {
      if (line[i] == '\\' && i + 1 < close) {
        // Both digits must lie before the closing quote. \x41 gives 4 * 16 + 1 = 65, the letter A;
        // a malformed escape falls to the else branch and keeps the x as plain text.
        if (line[i + 1] == 'x' && i + 3 < close && hexDigit(line[i + 2]) >= 0 &&
            hexDigit(line[i + 3]) >= 0) {
          token += static_cast<char>(hexDigit(line[i + 2]) * 16 + hexDigit(line[i + 3]));
          i += 3;
        } else {
          token += line[++i];
        }
      } else {
        token += line[i];
      }
    }
    tokens.push_back(token);
  }
  return tokens;
}

void run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

std::string mutate(std::string s, const std::vector<std::string>& corpus,
                   const std::vector<std::string>& tokens, std::mt19937_64& rng) {
  // Draws from 0 to n - 1. n must be at least 1, since n - 1 would wrap round at 0, hence the
  // empty checks below.
  auto below = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  const std::size_t steps = 1 + below(4);
  for (std::size_t step = 0; step < steps; ++step) {
    switch (below(7)) {
      case 0:
        if (!s.empty()) s[below(s.size())] ^= static_cast<char>(1u << below(8));
        break;
      case 1:
        if (!s.empty()) s[below(s.size())] = static_cast<char>(below(256));
        break;
      case 2:
        // The + 1 allows insertion at the end, and also into an empty string.
        s.insert(s.begin() + static_cast<std::ptrdiff_t>(below(s.size() + 1)),
                 static_cast<char>(below(256)));
        break;
      case 3:
        if (!s.empty()) {
          const std::size_t at = below(s.size());
          // Removes 1 to 16 bytes without passing the end: with 3 bytes left, it removes 1 to 3.
          s.erase(at, 1 + below(std::min<std::size_t>(s.size() - at, 16)));
        }
        break;
      case 4:
        if (!s.empty()) {
          const std::size_t at = below(s.size());
          const std::string piece =
              s.substr(at, 1 + below(std::min<std::size_t>(s.size() - at, 64)));
          s.insert(below(s.size() + 1), piece);
        }
        break;
      case 5:
        if (!tokens.empty()) s.insert(below(s.size() + 1), tokens[below(tokens.size())]);
        break;
      default: {
        // Needs a non-empty corpus, which main checks. Keeping 2 bytes of "abcd" and joining
        // "wxyz" from offset 3 gives "abz".
        const std::string& other = corpus[below(corpus.size())];
        s = s.substr(0, below(s.size() + 1)) + other.substr(below(other.size() + 1));
        break;
      }
    }
  }
  // Applied once after all steps, so the string may exceed the cap in between.
  if (s.size() > kMaxInput) s.resize(kMaxInput);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = 20000;
  std::uint64_t seed = 1;
  std::vector<std::string> tokens;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--iterations" && i + 1 < argc) {
      iterations = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--dict" && i + 1 < argc) {
      tokens = readDictionary(argv[++i]);
    } else if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.emplace_back(arg);
    }
  }
  // Directory order is unspecified; sorting keeps a seed picking the same files.
  std::sort(files.begin(), files.end());
  std::vector<std::string> corpus;
  for (const auto& file : files) corpus.push_back(readFile(file));
  if (corpus.empty()) {
    std::fprintf(stderr, "no corpus inputs given\n");
    return 2;
  }
  for (const auto& input : corpus) run(input);
  std::mt19937_64 rng(seed);
  for (long i = 0; i < iterations; ++i)
    run(mutate(corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(rng)],
               corpus, tokens, rng));
  std::printf("%s: %zu corpus inputs and %ld mutations ran clean (seed %llu)\n", argv[0],
              corpus.size(), iterations, static_cast<unsigned long long>(seed));
  return 0;
}
