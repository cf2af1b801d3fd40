// Without libFuzzer (compilers other than clang): runs every corpus file, then a bounded,
// seeded loop of mutated corpus inputs through the same checks. Deterministic for a given seed.
//
//   fuzz_share_link [--iterations N] [--seed S] <corpus folder>...

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

constexpr qsizetype kMaxInput = 8192;

// Pieces the link grammar cares about; inserting them reaches the parsers' branches faster than
// random bytes do.
const char* const kTokens[] = {
    "://",
    "@",
    "#",
    "?",
    "&",
    "=",
    ":",
    "[",
    "]",
    "/",
    ",",
    "-",
    "%",
    "%2",
    "%zz",
    "%FF",
    "+",
    ";",
    "\n",
    "\r\n",
    "ss",
    "vmess",
    "vless",
    "trojan",
    "hy2",
    "tuic",
    "socks",
    "http",
    "https",
    "type=",
    "security=reality",
    "pbk=",
    "fp=none",
    "plugin=",
    "obfs-local",
    "v2ray-plugin",
    "tls",
    "ws",
    "grpc",
    "kcp",
    "xhttp",
    "mode=",
    "headerType=",
    "host=",
    "path=",
    "443",
    "0",
    "65536",
    "99999999999999999999",
    "443,8443-8500",
    "==",
    "_",
    "\xef\xbb\xbf",
    "\xed\xa0\x80",
    "\xc0",
    "\x00",
    "{\"port\":",
    "\"net\":\"kcp\"",
};

void run(const QByteArray& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()),
                         std::size_t(input.size()));
}

QByteArray mutate(QByteArray input, const std::vector<QByteArray>& corpus, std::mt19937_64& rng) {
  auto below = [&rng](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(rng() % n); };
  const int steps = 1 + int(rng() % 8);
  for (int s = 0; s < steps; ++s) {
    const qsizetype pos = below(input.size() + 1);
    switch (rng() % 7) {
      case 0:  // flip a bit
        if (!input.isEmpty()) input[below(input.size())] ^= char(1 << (rng() % 8));
        break;
      case 1:  // a random byte
        input.insert(pos, char(rng() & 0xff));
        break;
      case 2: {  // a token
        const char* token = kTokens[rng() % std::size(kTokens)];
        input.insert(pos, token[0] == '\0' ? QByteArray(1, '\0') : QByteArray(token));
        break;
      }
      case 3:  // erase a range
        input.remove(pos, 1 + below(16));
        break;
      case 4: {  // duplicate a range
        const QByteArray piece = input.mid(below(input.size()), 1 + below(32));
        input.insert(pos, piece);
        break;
      }
      case 5: {  // splice in a piece of another input
        const QByteArray& other = corpus[below(qsizetype(corpus.size()))];
        input.insert(pos, other.mid(below(other.size()), 1 + below(64)));
        break;
      }
      default:  // replace a byte by a printable one
        if (!input.isEmpty()) input[below(input.size())] = char(32 + rng() % 95);
        break;
    }
    if (input.size() > kMaxInput) input.truncate(kMaxInput);
  }
  return input;
}

}  // namespace

int main(int argc, char** argv) {
  long iterations = 20000;
  std::uint64_t seed = 1;
  std::vector<QByteArray> corpus;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--iterations" && i + 1 < argc) {
      iterations = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      const QDir dir(QString::fromLocal8Bit(argv[i]));
      const auto files = dir.entryInfoList(QDir::Files, QDir::Name);
      for (const QFileInfo& info : files) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly)) corpus.push_back(file.readAll());
      }
    }
  }
  if (corpus.empty()) corpus.push_back(QByteArray("ss://YWVzLTI1Ni1nY206cGFzcw@h:1"));

  for (const QByteArray& input : corpus) run(input);
  std::mt19937_64 rng(seed);
  for (long i = 0; i < iterations; ++i) {
    run(mutate(corpus[rng() % corpus.size()], corpus, rng));
  }
  std::printf("share_link_fuzzer: %zu corpus inputs and %ld mutations ran clean (seed %llu)\n",
              corpus.size(), iterations, static_cast<unsigned long long>(seed));
  return 0;
}
