// The text of a double in qzc's writers: the shortest round-trip digits, laid out in fixed
// notation wherever that needs at most 17 digits (cli.h, AppendDouble). The digits come from
// libfmt's Dragonbox (Jeon 2020, "Dragonbox: A New Floating-Point Binary-to-Decimal Conversion
// Algorithm") where the build has libfmt, else from std::to_chars; both give the same bytes.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cli.h"

#if QZC_HAVE_FMT
#include <fmt/format.h>
#endif

namespace qzc {

char* AppendDoubleByToChars(char* out, double value) {
  char* const end = std::to_chars(out, out + kDoubleChars, value).ptr;
  // to_chars picks the shorter of fixed and exponent text ("5e+05" over "500000"); a table of
  // numbers reads better in fixed notation wherever that stays within 17 digits. From the
  // exponent text d.ddde[+-]X with m digits: fixed needs max(m, X + 1) digits for X >= 0 and
  // |X| + m ("0.000ddd") for X < 0, and prints the same shortest round-trip value.
  // The exponent, when there is one, has two or three digits: its 'e' is 4 or 5 from the end.
  const std::ptrdiff_t size = end - out;
  const char* e = size >= 4 && end[-4] == 'e'   ? end - 4
                  : size >= 5 && end[-5] == 'e' ? end - 5
                                                : end;
  if (e == end) return end;
  int mantissa = 0;
  for (const char* p = out; p < e; ++p) mantissa += *p >= '0' && *p <= '9';
  int exponent = 0;
  std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
  const int digits = exponent >= 0 ? std::max(mantissa, exponent + 1) : mantissa - exponent;
  if (digits > 17) return end;
  return std::to_chars(out, out + kDoubleChars, value, std::chars_format::fixed).ptr;
}

#if QZC_HAVE_FMT

namespace {

// "00", "01", ..., "99": two digits a step.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr std::uint64_t kPowersOfTen[] = {1ull,
                                          10ull,
                                          100ull,
                                          1000ull,
                                          10000ull,
                                          100000ull,
                                          1000000ull,
                                          10000000ull,
                                          100000000ull,
                                          1000000000ull,
                                          10000000000ull,
                                          100000000000ull,
                                          1000000000000ull,
                                          10000000000000ull,
                                          100000000000000ull,
                                          1000000000000000ull,
                                          10000000000000000ull,
                                          100000000000000000ull,
                                          1000000000000000000ull,
                                          10000000000000000000ull};

// The number of decimal digits of n (1 for 0): log10(2) ~ 1233 / 4096 from the bit length, then
// one comparison.
int DigitCount(std::uint64_t n) {
  const int estimate = ((64 - __builtin_clzll(n | 1)) * 1233) >> 12;
  return estimate + (n >= kPowersOfTen[estimate]);
}

// Writes the `count` digits of n (count >= DigitCount(n); leading zeros fill the rest) ending
// at `end`, eight at a time in 32-bit arithmetic.
void WriteDigits(char* end, std::uint64_t n, int count) {
  while (count > 8) {
    std::uint32_t low = static_cast<std::uint32_t>(n % 100000000u);
    n /= 100000000u;
    for (int k = 0; k < 4; ++k, low /= 100) std::memcpy(end -= 2, kDigitPairs + 2 * (low % 100), 2);
    count -= 8;
  }
  std::uint32_t low = static_cast<std::uint32_t>(n);
  for (; count >= 2; count -= 2, low /= 100)
    std::memcpy(end -= 2, kDigitPairs + 2 * (low % 100), 2);
  if (count == 1) *--end = static_cast<char>('0' + low);
}

}  // namespace

char* AppendDouble(char* out, double value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const unsigned biased = static_cast<unsigned>(bits >> 52) & 0x7ffu;
  char* const start = out;
  if (bits >> 63) *out++ = '-';  // "-0", "-nan" too, as to_chars writes them
  if (biased == 0x7ffu) {
    std::memcpy(out, (bits << 12) != 0 ? "nan" : "inf", 3);
    return out + 3;
  }
  if ((bits << 1) == 0) {
    *out = '0';
    return out + 1;
  }
  const auto decimal = fmt::detail::dragonbox::to_decimal(value);
  const std::uint64_t significand = decimal.significand;  // no trailing zeros
  const int m = DigitCount(significand);
  const int x = decimal.exponent + m - 1;  // the value is d.ddd (m digits) times 10^x
  if (x >= 0 && m > x + 1) {
    // A fraction, within 17 digits: ddd.ddd.
    WriteDigits(out + m + 1, significand, m);
    std::memmove(out, out + 1, static_cast<std::size_t>(x + 1));
    out[x + 1] = '.';
    return out + m + 1;
  }
  if (x >= 0) {
    // A whole number: fixed within 17 digits, or where it is no longer than the exponent text
    // (to_chars' own choice: "d.ddde+XX" has m + 5 characters, "de+XX" 5).
    const int length = x + 1;
    if (length <= 17 || length <= m + (m > 1) + 4) {
      if (biased < 1023 + 53) {
        // Below 2^53 the shortest digits padded with zeros are the exact integer.
        WriteDigits(out + m, significand, m);
        std::memset(out + m, '0', static_cast<std::size_t>(length - m));
        return out + length;
      }
      // From 2^53 on, fixed notation writes the exact integer, as printf("%.0f") would
      // (2^60 is 1152921504606846976, not 1152921504606847000): it has x + 1 digits too.
      if (biased >= 1023 + 64) return AppendDoubleByToChars(start, value);
      const std::uint64_t whole = ((bits & 0xfffffffffffffull) | (1ull << 52)) << (biased - 1075);
      WriteDigits(out + length, whole, length);
      return out + length;
    }
  } else if (m - x <= 17 || -x <= 3 + (m > 1)) {
    // Below 1: "0.000ddd", within 17 digits or no longer than the exponent text.
    const int zeros = -x - 1;
    std::memcpy(out, "0.", 2);
    std::memset(out + 2, '0', static_cast<std::size_t>(zeros));
    WriteDigits(out + 2 + zeros + m, significand, m);
    return out + 2 + zeros + m;
  }
  // The exponent text: d[.ddd]e[+-]XX, at least two digits of exponent.
  WriteDigits(out + m + 1, significand, m);
  out[0] = out[1];
  char* p = out + 1;
  if (m > 1) {
    out[1] = '.';
    p = out + m + 1;
  }
  *p++ = 'e';
  *p++ = x < 0 ? '-' : '+';
  const int magnitude = x < 0 ? -x : x;
  const int exponentDigits = magnitude >= 100 ? 3 : 2;
  WriteDigits(p + exponentDigits, static_cast<std::uint64_t>(magnitude), exponentDigits);
  return p + exponentDigits;
}

#else

char* AppendDouble(char* out, double value) { return AppendDoubleByToChars(out, value); }

#endif

}  // namespace qzc
