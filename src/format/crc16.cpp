// SPDX-License-Identifier: GPL-3.0-or-later
#include "format/crc16.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TARNWICK_CRC16_FOLDING 1
#endif

namespace tarnwick {
namespace {

constexpr uint16_t kReflectedPolynomial = 0xA001;  // 0x8005 with its bits reversed

// Indexed by the low byte of the running value XOR the next input byte.
constexpr auto kTable = [] {
  std::array<uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    auto c = static_cast<uint16_t>(i);
    for (int k = 0; k < 8; ++k) c = static_cast<uint16_t>((c & 1) ? (c >> 1) ^ kReflectedPolynomial : c >> 1);
    table[i] = c;
  }
  return table;
}();
static_assert(kTable.size() == 256);

#ifdef TARNWICK_CRC16_FOLDING

// Folding with carry-less multiplication: the message is a polynomial over GF(2) whose first byte
// holds the highest powers, and the check value is (message * x^16) mod P. A 128-bit block A
// followed by n more bits may be replaced by any 128-bit value congruent to A * x^n mod P, so
// blocks are folded forward with the constants x^n mod P until 16 bytes are left; the bytewise
// loop then finishes those 16 bytes and the tail. Loaded little-endian, bit i of a register is the
// coefficient of x^(127 - i) of its block, and the product of two such 64-bit halves comes out one
// power too high: hence the constants are x^(n - 1) mod P, each put in the top 16 bits of a half.
constexpr uint64_t FoldConstant(int power) {
  uint32_t remainder = 1;
  for (int i = 0; i < power; ++i) {
    remainder <<= 1;
    if (remainder & 0x10000) remainder ^= 0x18005;
  }
  uint64_t reflected = 0;
  for (int degree = 0; degree < 16; ++degree) {
    if ((remainder >> degree) & 1) reflected |= uint64_t{1} << (63 - degree);
  }
  return reflected;
}

// The low half multiplies the block's first eight bytes (the higher powers), the high half its last.
constexpr uint64_t kFold2048High = FoldConstant(2048 + 64 - 1);
constexpr uint64_t kFold2048Low = FoldConstant(2048 - 1);
constexpr uint64_t kFold512High = FoldConstant(512 + 64 - 1);
constexpr uint64_t kFold512Low = FoldConstant(512 - 1);
constexpr uint64_t kFold128High = FoldConstant(128 + 64 - 1);
constexpr uint64_t kFold128Low = FoldConstant(128 - 1);

[[gnu::target("pclmul,sse4.1")]] inline __m128i Fold(__m128i block, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(block, constants, 0x00), _mm_clmulepi64_si128(block, constants, 0x11));
}

[[gnu::target("pclmul,sse4.1")]] inline __m128i Load(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// Needs at least 64 bytes.
[[gnu::target("pclmul,sse4.1")]] uint16_t FoldedCrc16(const uint8_t* p, size_t n, uint16_t crc) {
  const __m128i by512 = _mm_set_epi64x(static_cast<long long>(kFold512Low), static_cast<long long>(kFold512High));
  const __m128i by128 = _mm_set_epi64x(static_cast<long long>(kFold128Low), static_cast<long long>(kFold128High));
  // A start value is the same as XOR-ing it into the first two bytes.
  __m128i a0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(crc));
  __m128i a1 = Load(p + 16);
  __m128i a2 = Load(p + 32);
  __m128i a3 = Load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    a0 = _mm_xor_si128(Fold(a0, by512), Load(p));
    a1 = _mm_xor_si128(Fold(a1, by512), Load(p + 16));
    a2 = _mm_xor_si128(Fold(a2, by512), Load(p + 32));
    a3 = _mm_xor_si128(Fold(a3, by512), Load(p + 48));
  }
  a1 = _mm_xor_si128(a1, Fold(a0, by128));
  a2 = _mm_xor_si128(a2, Fold(a1, by128));
  a3 = _mm_xor_si128(a3, Fold(a2, by128));
  for (; n >= 16; p += 16, n -= 16) a3 = _mm_xor_si128(Fold(a3, by128), Load(p));
  std::array<uint8_t, 16> last{};
  _mm_storeu_si128(reinterpret_cast<__m128i*>(last.data()), a3);
  return Crc16Bytewise({p, n}, Crc16Bytewise(last, 0));
}

// The same with 512-bit registers, 256 bytes a step: each 128-bit lane folds on its own. The last
// 256 bytes of folded lanes stand for the message up to there and go to the 128-bit folding.
// Needs at least 256 bytes.
[[gnu::target("avx512f,vpclmulqdq,pclmul,sse4.1")]] inline __m512i Fold512(__m512i block, __m512i constants) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(block, constants, 0x00),
                          _mm512_clmulepi64_epi128(block, constants, 0x11));
}

[[gnu::target("avx512f,vpclmulqdq,pclmul,sse4.1")]] uint16_t WideFoldedCrc16(const uint8_t* p, size_t n, uint16_t crc) {
  const auto low = static_cast<long long>(kFold2048Low);
  const auto high = static_cast<long long>(kFold2048High);
  const __m512i by2048 = _mm512_set_epi64(low, high, low, high, low, high, low, high);
  __m512i a0 = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(crc)));
  __m512i a1 = _mm512_loadu_si512(p + 64);
  __m512i a2 = _mm512_loadu_si512(p + 128);
  __m512i a3 = _mm512_loadu_si512(p + 192);
  p += 256;
  n -= 256;
  for (; n >= 256; p += 256, n -= 256) {
    a0 = _mm512_xor_si512(Fold512(a0, by2048), _mm512_loadu_si512(p));
    a1 = _mm512_xor_si512(Fold512(a1, by2048), _mm512_loadu_si512(p + 64));
    a2 = _mm512_xor_si512(Fold512(a2, by2048), _mm512_loadu_si512(p + 128));
    a3 = _mm512_xor_si512(Fold512(a3, by2048), _mm512_loadu_si512(p + 192));
  }
  std::array<uint8_t, 256> last{};
  _mm512_storeu_si512(last.data(), a0);
  _mm512_storeu_si512(last.data() + 64, a1);
  _mm512_storeu_si512(last.data() + 128, a2);
  _mm512_storeu_si512(last.data() + 192, a3);
  const uint16_t folded = FoldedCrc16(last.data(), last.size(), 0);
  return n >= 64 ? FoldedCrc16(p, n, folded) : Crc16Bytewise({p, n}, folded);
}

// Asked once; the answers never change while the program runs.
bool CanFold() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return supported;
}

bool CanFoldWide() {
  static const bool supported = CanFold() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("vpclmulqdq");
  return supported;
}

#endif

}  // namespace

uint16_t Crc16Bytewise(std::span<const uint8_t> bytes, uint16_t crc) {
  for (const uint8_t byte : bytes) crc = static_cast<uint16_t>((crc >> 8) ^ kTable[(crc ^ byte) & 0xFF]);
  return crc;
}

uint16_t Crc16(std::span<const uint8_t> bytes, uint16_t crc) {
#ifdef TARNWICK_CRC16_FOLDING
  if (bytes.size() >= 256 && CanFoldWide()) return WideFoldedCrc16(bytes.data(), bytes.size(), crc);
  if (bytes.size() >= 64 && CanFold()) return FoldedCrc16(bytes.data(), bytes.size(), crc);
#endif
  return Crc16Bytewise(bytes, crc);
}

namespace {

// A linear map of the 16-bit sum: column k is the image of bit k.
using Gf2Matrix = std::array<uint16_t, 16>;

uint16_t Times(const Gf2Matrix& matrix, uint16_t value) {
  uint16_t sum = 0;
  for (size_t k = 0; value != 0; ++k, value = static_cast<uint16_t>(value >> 1)) {
    if (value & 1) sum ^= matrix[k];
  }
  return sum;
}

Gf2Matrix Square(const Gf2Matrix& matrix) {
  Gf2Matrix squared{};
  for (size_t k = 0; k < squared.size(); ++k) squared[k] = Times(matrix, matrix[k]);
  return squared;
}

}  // namespace

uint16_t Crc16Shift(uint16_t crc, uint64_t zeroBytes) {
  // One zero bit: the sum moves down one place, and the bit that falls out brings the polynomial.
  Gf2Matrix step{};
  step[0] = kReflectedPolynomial;
  for (size_t k = 1; k < step.size(); ++k) step[k] = static_cast<uint16_t>(1u << (k - 1));
  for (int bit = 0; bit < 3; ++bit) step = Square(step);  // one zero byte
  for (; zeroBytes != 0 && crc != 0; zeroBytes >>= 1) {
    if (zeroBytes & 1) crc = Times(step, crc);
    step = Square(step);
  }
  return crc;
}

uint16_t FrameCrc16(std::span<const uint8_t> frame, size_t sideInformationBytes) {
  uint16_t crc = 0xFFFF;
  const auto take = [&crc](uint8_t byte) {
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x8005 : crc << 1);
  };
  constexpr size_t kSideInformationAt = 6;  // behind the header and the CRC
  if (frame.size() < kSideInformationAt + sideInformationBytes) return crc;
  take(frame[2]);
  take(frame[3]);
  for (size_t k = 0; k < sideInformationBytes; ++k) take(frame[kSideInformationAt + k]);
  return crc;
}

}  // namespace tarnwick
