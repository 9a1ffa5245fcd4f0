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
// Dragonbox's full table of powers of ten (10 KB): twice as fast as the compressed one. Every
// unit that includes libfmt sets the same (bench_qzc.cpp too): one definition in the program.
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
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

// The eight digits of n < 10^8 at out, leading zeros included.
void WriteEightDigits(char* out, std::uint32_t n) {
  const std::uint32_t high = n / 10000, low = n % 10000;
  std::memcpy(out, kDigitPairs + 2 * (high / 100), 2);
  std::memcpy(out + 2, kDigitPairs + 2 * (high % 100), 2);
  std::memcpy(out + 4, kDigitPairs + 2 * (low / 100), 2);
  std::memcpy(out + 6, kDigitPairs + 2 * (low % 100), 2);
}

// The 17 digits of n < 10^17 at out, leading zeros included: the same steps for every number,
// so that no branch depends on its length.
void WriteSeventeenDigits(char* out, std::uint64_t n) {
  const std::uint64_t rest = n % 10000000000000000ull;
  out[0] = static_cast<char>('0' + n / 10000000000000000ull);
  WriteEightDigits(out + 1, static_cast<std::uint32_t>(rest / 100000000));
  WriteEightDigits(out + 9, static_cast<std::uint32_t>(rest % 100000000));
}

// The longest text without its sign: "d.dddddddddddddddde-308". It is put together in a scratch
// buffer by copies of fixed size, then copied out in one: no loop over its characters.
constexpr std::size_t kTextChars = 24;
static_assert(kTextChars + 1 <= kDoubleChars, "the room AppendDouble may use");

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
  const int m = DigitCount(decimal.significand);  // no trailing zeros: the shortest digits
  const int x = decimal.exponent + m - 1;         // the value is d.ddd (m digits) times 10^x
  // The m digits followed by zeros, 17 in all (and room for the copies of 16 below).
  char digits[17 + 16];
  WriteSeventeenDigits(digits, decimal.significand * kPowersOfTen[17 - m]);
  char text[2 * kTextChars];
  int length = 0;
  if (x >= 0 && m > x + 1) {
    // A fraction, within 17 digits: ddd.ddd.
    std::memcpy(text, digits, 16);
    text[x + 1] = '.';
    std::memcpy(text + x + 2, digits + x + 1, 16);
    length = m + 1;
  } else if (x >= 0 && (x + 1 <= 17 || x + 1 <= m + (m > 1) + 4)) {
    // A whole number: fixed within 17 digits, or where it is no longer than the exponent text
    // (to_chars' own choice: "d.ddde+XX" has m + 5 characters, "de+XX" 5).
    if (biased >= 1023 + 53) {
      // From 2^53 on, fixed notation writes the exact integer, as printf("%.0f") would
      // (2^60 is 1152921504606846976, not 1152921504606847000); it has x + 1 digits too.
      // Past 2^64 (only where 17 digits tie with the exponent text) to_chars writes it.
      if (biased >= 1023 + 64) return AppendDoubleByToChars(start, value);
      const std::uint64_t whole = ((bits & 0xfffffffffffffull) | (1ull << 52)) << (biased - 1075);
      char exact[2 * kTextChars];  // the 20 digits of a number below 2^64 in exact[4..23]
      WriteSeventeenDigits(exact + 7, whole % 10000000000000000ull);
      WriteEightDigits(exact, static_cast<std::uint32_t>(whole / 10000000000000000ull));
      std::memcpy(out, exact + 24 - (x + 1), kTextChars);
      return out + x + 1;
    }
    // Below 2^53 the shortest digits padded with zeros are the exact integer.
    std::memcpy(text, digits, 17);
    length = x + 1;
  } else if (x < 0 && (m - x <= 17 || -x <= 3 + (m > 1))) {
    // Below 1: "0.000ddd", within 17 digits or no longer than the exponent text.
    std::memcpy(text, "0.0000000000000000000000", kTextChars);
    std::memcpy(text + 1 - x, digits, 17);
    length = m - x + 1;
  } else {
    // The exponent text: d[.ddd]e[+-]XX, at least two digits of exponent.
    text[0] = digits[0];
    text[1] = '.';
    std::memcpy(text + 2, digits + 1, 16);
    char* p = text + (m > 1 ? m + 1 : 1);
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    const unsigned magnitude = static_cast<unsigned>(x < 0 ? -x : x);
    if (magnitude >= 100) *p++ = static_cast<char>('0' + magnitude / 100);
    std::memcpy(p, kDigitPairs + 2 * (magnitude % 100), 2);
    length = static_cast<int>(p + 2 - text);
  }
  std::memcpy(out, text, kTextChars);
  return out + length;
}

#else

char* AppendDouble(char* out, double value) { return AppendDoubleByToChars(out, value); }

#endif

}  // namespace qzc
