#pragma once

// A small reader of the QR codes the payment sheet draws (versions 1 to 10, 8-bit data), so
// that a test checks what a phone would read: the format bits name the error-correction level
// and mask, the data modules are read in their zigzag, the blocks are taken apart and each one
// must be a Reed-Solomon codeword, and the data stream is decoded back to its bytes.

#include <QByteArray>
#include <array>
#include <string>
#include <vector>

#include "screens/account/payment/payment_qr_code.h"

namespace vusk::test {

struct QrReading {
  std::string error;  // empty: read
  char level = '?';   // L, M, Q or H
  int mask = -1;
  QByteArray data;
};

namespace qr_detail {

struct Blocks {
  int ec;      // error-correction codewords per block
  int count1;  // blocks of the first group
  int data1;   // their data codewords
  int count2;
  int data2;
};

// Versions 1..10 at levels L, M, Q, H.
inline Blocks blocksFor(int version, int level) {
  static const Blocks table[10][4] = {
      {{7, 1, 19, 0, 0}, {10, 1, 16, 0, 0}, {13, 1, 13, 0, 0}, {17, 1, 9, 0, 0}},
      {{10, 1, 34, 0, 0}, {16, 1, 28, 0, 0}, {22, 1, 22, 0, 0}, {28, 1, 16, 0, 0}},
      {{15, 1, 55, 0, 0}, {26, 1, 44, 0, 0}, {18, 2, 17, 0, 0}, {22, 2, 13, 0, 0}},
      {{20, 1, 80, 0, 0}, {18, 2, 32, 0, 0}, {26, 2, 24, 0, 0}, {16, 4, 9, 0, 0}},
      {{26, 1, 108, 0, 0}, {24, 2, 43, 0, 0}, {18, 2, 15, 2, 16}, {22, 2, 11, 2, 12}},
      {{18, 2, 68, 0, 0}, {16, 4, 27, 0, 0}, {24, 4, 19, 0, 0}, {28, 4, 15, 0, 0}},
      {{20, 2, 78, 0, 0}, {18, 4, 31, 0, 0}, {18, 2, 14, 4, 15}, {26, 4, 13, 1, 14}},
      {{24, 2, 97, 0, 0}, {22, 2, 38, 2, 39}, {22, 4, 18, 2, 19}, {26, 4, 14, 2, 15}},
      {{30, 2, 116, 0, 0}, {22, 3, 36, 2, 37}, {20, 4, 16, 4, 17}, {24, 4, 12, 4, 13}},
      {{18, 2, 68, 2, 69}, {26, 4, 43, 1, 44}, {24, 6, 19, 2, 20}, {28, 6, 15, 2, 16}},
  };
  return table[version - 1][level];
}

inline std::vector<int> alignmentCentres(int version) {
  static const std::vector<int> table[10] = {{},          {6, 18},    {6, 22},     {6, 26},
                                             {6, 30},     {6, 34},    {6, 22, 38}, {6, 24, 42},
                                             {6, 26, 46}, {6, 28, 50}};
  return table[version - 1];
}

// The 15-bit format word of (level bits, mask) before the fixed mask 0x5412.
inline int formatWord(int levelBits, int mask) {
  const int data = (levelBits << 3) | mask;
  int rem = data << 10;
  for (int bit = 14; bit >= 10; --bit)
    if (rem & (1 << bit)) rem ^= 0x537 << (bit - 10);
  return ((data << 10) | rem) ^ 0x5412;
}

inline bool maskHit(int mask, int x, int y) {
  switch (mask) {
    case 0:
      return (y + x) % 2 == 0;
    case 1:
      return y % 2 == 0;
    case 2:
      return x % 3 == 0;
    case 3:
      return (y + x) % 3 == 0;
    case 4:
      return (y / 2 + x / 3) % 2 == 0;
    case 5:
      return (y * x) % 2 + (y * x) % 3 == 0;
    case 6:
      return ((y * x) % 2 + (y * x) % 3) % 2 == 0;
    default:
      return ((y + x) % 2 + (y * x) % 3) % 2 == 0;
  }
}

struct Gf {
  std::array<int, 512> exp{};
  std::array<int, 256> log{};
  Gf() {
    int v = 1;
    for (int i = 0; i < 255; ++i) {
      exp[static_cast<std::size_t>(i)] = v;
      log[static_cast<std::size_t>(v)] = i;
      v <<= 1;
      if (v & 0x100) v ^= 0x11D;
    }
    for (int i = 255; i < 512; ++i)
      exp[static_cast<std::size_t>(i)] = exp[static_cast<std::size_t>(i - 255)];
  }
  int mul(int a, int b) const {
    if (a == 0 || b == 0) return 0;
    return exp[static_cast<std::size_t>(log[static_cast<std::size_t>(a)] +
                                        log[static_cast<std::size_t>(b)])];
  }
};

// All syndromes of the block (data then error correction) are zero.
inline bool isCodeword(const std::vector<int>& block, int ec) {
  static const Gf gf;
  for (int i = 0; i < ec; ++i) {
    const int root = gf.exp[static_cast<std::size_t>(i)];
    int s = 0;
    for (int byte : block) s = gf.mul(s, root) ^ byte;
    if (s != 0) return false;
  }
  return true;
}

}  // namespace qr_detail

inline QrReading readQr(const screens::account::QrMatrix& m) {
  using namespace qr_detail;
  QrReading out;
  const int n = m.size;
  const int version = (n - 17) / 4;
  if (n < 21 || (n - 17) % 4 != 0 || version > 10) {
    out.error = "not a version this reader knows";
    return out;
  }
  auto at = [&](int x, int y) { return m.dark(x, y) ? 1 : 0; };

  // Format: around the top-left finder, most significant bit first.
  int bits = 0;
  for (int x = 0; x <= 5; ++x) bits = (bits << 1) | at(x, 8);
  bits = (bits << 1) | at(7, 8);
  bits = (bits << 1) | at(8, 8);
  bits = (bits << 1) | at(8, 7);
  for (int y = 5; y >= 0; --y) bits = (bits << 1) | at(8, y);
  int levelBits = -1;
  for (int lb = 0; lb < 4 && levelBits < 0; ++lb)
    for (int mk = 0; mk < 8; ++mk)
      if (formatWord(lb, mk) == bits) {
        levelBits = lb;
        out.mask = mk;
        break;
      }
  if (levelBits < 0) {
    out.error = "format bits are not a format word";
    return out;
  }
  // Level bits: L 01, M 00, Q 11, H 10.
  static const char kLevelOfBits[4] = {'M', 'L', 'H', 'Q'};
  static const int kIndexOfBits[4] = {1, 0, 3, 2};
  out.level = kLevelOfBits[levelBits];

  // Function modules.
  std::vector<bool> fn(static_cast<std::size_t>(n * n), false);
  auto mark = [&](int x0, int y0, int w, int h) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x)
        if (x >= 0 && y >= 0 && x < n && y < n) fn[static_cast<std::size_t>(y * n + x)] = true;
  };
  mark(0, 0, 9, 9);
  mark(n - 8, 0, 8, 9);
  mark(0, n - 8, 9, 8);
  mark(0, 6, n, 1);
  mark(6, 0, 1, n);
  const std::vector<int> centres = alignmentCentres(version);
  for (int cy : centres)
    for (int cx : centres) {
      const bool onFinder = (cx == 6 && cy == 6) || (cx == 6 && cy == centres.back()) ||
                            (cx == centres.back() && cy == 6);
      if (!onFinder) mark(cx - 2, cy - 2, 5, 5);
    }
  if (version >= 7) {
    mark(n - 11, 0, 3, 6);
    mark(0, n - 11, 6, 3);
  }

  // The data modules in their zigzag, unmasked, into codewords.
  std::vector<int> codewords;
  int byte = 0, filled = 0;
  bool upward = true;
  for (int right = n - 1; right > 0; right -= 2) {
    if (right == 6) right = 5;
    for (int step = 0; step < n; ++step) {
      const int y = upward ? n - 1 - step : step;
      for (int dx = 0; dx < 2; ++dx) {
        const int x = right - dx;
        if (fn[static_cast<std::size_t>(y * n + x)]) continue;
        const int bit = at(x, y) ^ (maskHit(out.mask, x, y) ? 1 : 0);
        byte = (byte << 1) | bit;
        if (++filled == 8) {
          codewords.push_back(byte);
          byte = 0;
          filled = 0;
        }
      }
    }
    upward = !upward;
  }

  // The blocks: data codewords interleaved, then the error correction codewords.
  const Blocks b = blocksFor(version, kIndexOfBits[levelBits]);
  const int blockCount = b.count1 + b.count2;
  std::vector<std::vector<int>> blocks(static_cast<std::size_t>(blockCount));
  std::vector<int> dataLen(static_cast<std::size_t>(blockCount));
  for (int i = 0; i < blockCount; ++i)
    dataLen[static_cast<std::size_t>(i)] = i < b.count1 ? b.data1 : b.data2;
  std::size_t k = 0;
  const int maxData = std::max(b.data1, b.data2);
  for (int i = 0; i < maxData; ++i)
    for (int j = 0; j < blockCount; ++j)
      if (i < dataLen[static_cast<std::size_t>(j)]) {
        if (k >= codewords.size()) {
          out.error = "too few codewords";
          return out;
        }
        blocks[static_cast<std::size_t>(j)].push_back(codewords[k++]);
      }
  std::vector<int> data;
  for (const auto& block : blocks) data.insert(data.end(), block.begin(), block.end());
  for (int i = 0; i < b.ec; ++i)
    for (int j = 0; j < blockCount; ++j) {
      if (k >= codewords.size()) {
        out.error = "too few codewords";
        return out;
      }
      blocks[static_cast<std::size_t>(j)].push_back(codewords[k++]);
    }
  for (const auto& block : blocks)
    if (!isCodeword(block, b.ec)) {
      out.error = "a block fails its error correction check";
      return out;
    }

  // The data stream: 8-bit mode, its count, the bytes.
  std::size_t pos = 0;
  auto take = [&](int count) {
    int v = 0;
    for (int i = 0; i < count; ++i, ++pos) {
      const int cw = data[pos / 8];
      v = (v << 1) | ((cw >> (7 - static_cast<int>(pos % 8))) & 1);
    }
    return v;
  };
  const int mode = take(4);
  if (mode != 0b0100) {
    out.error = "not 8-bit data";
    return out;
  }
  const int length = take(version <= 9 ? 8 : 16);
  if (pos + static_cast<std::size_t>(length) * 8 > data.size() * 8) {
    out.error = "count beyond the data";
    return out;
  }
  for (int i = 0; i < length; ++i) out.data.append(static_cast<char>(take(8)));
  return out;
}

}  // namespace vusk::test
