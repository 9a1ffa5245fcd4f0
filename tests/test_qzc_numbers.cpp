// The number texts of qzc: the reading's fast path for short decimals must accept, refuse and
// read exactly as std::from_chars does; the writing from libfmt's Dragonbox must give the bytes
// that std::to_chars gives in the layout of cli.h.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "cli.h"

namespace {

class Random {
 public:
  std::uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

 private:
  std::uint64_t state_ = 88172645463325252ull;
};

TEST(QzcNumbers, ReadingIsFromChars) {
  // Accepted and refused the same way; the same double when accepted.
  auto same = [](const std::string& text) {
    double ours = 0, reference = 0;
    const bool ok = qzc::ParseDouble(text, &ours);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), reference);
    const bool refOk = r.ec == std::errc() && r.ptr == text.data() + text.size();
    if (ok != refOk) return false;
    return !ok || std::memcmp(&ours, &reference, sizeof ours) == 0 ||
           (std::isnan(ours) && std::isnan(reference));
  };
  const char* texts[] = {"0",
                         "-0",
                         "1",
                         "-1",
                         "0.5",
                         ".5",
                         "5.",
                         "-.5",
                         "1e5",
                         "1E5",
                         "1e+5",
                         "1e-5",
                         "1e",
                         "1e+",
                         "e5",
                         ".",
                         "-",
                         "",
                         "1.2.3",
                         "--1",
                         "0x10",
                         " 1",
                         "1 ",
                         "1,5",
                         "nan",
                         "inf",
                         "-inf",
                         "infinity",
                         "1e400",
                         "1e-400",
                         "9007199254740993",
                         "9007199254740992",
                         "123456789012345678901234567890",
                         "0.000000000000000000000001",
                         "1e22",
                         "1e23",
                         "1e-22",
                         "1e-23",
                         "00000000000000000000001",
                         "4.9406564584124654e-324",
                         "1.7976931348623157e308",
                         "-7513.7",
                         "1.0290e-03",
                         "0.10000000000000001"};
  for (const char* t : texts) EXPECT_TRUE(same(t)) << t;
  // "+" is taken before a number, as a user may write it; from_chars has no '+'.
  double v = 0;
  EXPECT_TRUE(qzc::ParseDouble("+0.25", &v));
  EXPECT_EQ(v, 0.25);
  EXPECT_FALSE(qzc::ParseDouble("+-1", &v));
  EXPECT_FALSE(qzc::ParseDouble("+", &v));

  Random random;
  int mismatches = 0;
  for (int i = 0; i < 300000; ++i) {
    std::string text = random.Next() & 1 ? "-" : "";
    const int digits = 1 + static_cast<int>(random.Next() % 21);
    const int point = static_cast<int>(random.Next() % (digits + 2)) - 1;  // -1: no point
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + random.Next() % 10);
    }
    if (random.Next() % 3 == 0)
      text += "e" + std::to_string(static_cast<int>(random.Next() % 61) - 30);
    if (!same(text) && ++mismatches <= 5) ADD_FAILURE() << text;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(QzcNumbers, WritingIsShortestRoundTripInFixedNotationWhereThatIsShort) {
  // Fixed notation where it needs at most 17 digits (every digit written counts), the exponent
  // form past that; in both the fewest digits that read back to the same double.
  const std::pair<double, const char*> cases[] = {
      {500000, "500000"},
      {-5e5, "-500000"},
      {6099203, "6099203"},
      {0.1, "0.1"},
      {1e-7, "0.0000001"},
      {1.5e-7, "0.00000015"},
      {1e16, "10000000000000000"},
      {1.2345e16, "12345000000000000"},
      {1e17, "1e+17"},
      {1e-16, "0.0000000000000001"},
      {1.5e-16, "1.5e-16"},
      {1.2345678901234568e-5, "1.2345678901234568e-05"},
      {0.01244316468748405, "0.01244316468748405"},  // to_chars' own choice: shorter,
      {1e300, "1e+300"},
      {5e-324, "5e-324"},
      {0.0, "0"},
      {-0.0, "-0"},
      {30.000000000000004, "30.000000000000004"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(qzc::DoubleText(value), text) << text;

  // Random doubles of every magnitude: the text reads back to the same bits, fits the buffer,
  // and has an exponent only where fixed notation would need more than 17 digits (it may be
  // fixed with more, where that is to_chars' shortest).
  Random random;
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = random.Next();
    if (i % 2 == 0) bits = (bits & 0x800fffffffffffffull) | ((1023ull + bits % 61 - 30) << 52);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) continue;
    char buffer[qzc::kDoubleChars];
    const char* end = qzc::AppendDouble(buffer, value);
    double back = 0;
    const bool read = std::from_chars(buffer, end, back).ptr == end;
    const std::string text(static_cast<const char*>(buffer), end);
    char fixed[400];
    const auto f = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed);
    std::size_t digits = 0;
    for (const char* p = fixed; p < f.ptr; ++p) digits += *p >= '0' && *p <= '9';
    const bool exponent = text.find('e') != std::string::npos;
    const bool ok = read && std::memcmp(&back, &value, sizeof value) == 0 && text.size() <= 24 &&
                    (!exponent || digits > 17) && (exponent || text == std::string(fixed, f.ptr));
    if (!ok && ++mismatches <= 5)
      ADD_FAILURE() << text << " (fixed: " << std::string(fixed, f.ptr) << ")";
  }
  EXPECT_EQ(mismatches, 0);
}

double FromBits(std::uint64_t bits) {
  double value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string Written(double value) {
  char buffer[qzc::kDoubleChars];
  return std::string(buffer, qzc::AppendDouble(buffer, value));
}

TEST(QzcNumbers, WritingAtTheEdgesOfTheRules) {
  // The digits from Python's repr (shortest round trip) and the whole numbers from its exact
  // int(); fixed notation within 17 digits, else the shorter of the two texts (a tie to fixed),
  // at least two digits of exponent.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::pair<double, const char*> cases[] = {
      {-nan, "-nan"},
      {5e-324, "5e-324"},  // the least subnormal
      {-5e-324, "-5e-324"},
      {2.225073858507201e-308, "2.225073858507201e-308"},    // the greatest subnormal
      {2.2250738585072014e-308, "2.2250738585072014e-308"},  // the least normal
      {1.7976931348623157e308, "1.7976931348623157e+308"},   // the greatest
      {-1.7976931348623157e308, "-1.7976931348623157e+308"},
      {1.5e-300, "1.5e-300"},
      {1e100, "1e+100"},
      // Powers of 2: 2^-20 has 21 digits in fixed notation, 2^-10 11.
      {0x1p-20, "9.5367431640625e-07"},
      {0x1p-10, "0.0009765625"},
      // From 2^53 on every double is a whole number, and fixed notation writes it exactly.
      {0x1p52 - 0.5, "4503599627370495.5"},  // 17 digits, the point after the 16th
      {0x1p53 - 1, "9007199254740991"},
      {0x1p53, "9007199254740992"},
      {0x1p53 + 2, "9007199254740994"},
      {-0x1p53, "-9007199254740992"},
      {0x1p54, "18014398509481984"},
      {0x1p56, "72057594037927936"},     // shortest 7205759403792794e1
      {0x1p60, "1152921504606846976"},   // 19 digits, shorter than 1.152921504606847e+18
      {0x1p64, "18446744073709551616"},  // 20 digits against 22
      {-0x1p64, "-18446744073709551616"},
      {0x1p70, "1180591620717411303424"},  // 22 digits against 22: the tie is fixed
      {0x1p73, "9.44473296573929e+21"},    // 22 digits against 20
      // Powers of 10 at the switches.
      {1e-4, "0.0001"},
      {1e-5, "0.00001"},
      {1e-17, "1e-17"},
      {1e15, "1000000000000000"},
      {1e18, "1e+18"},
      {1e21, "1e+21"},
      {1e22, "1e+22"},
      {1e23, "1e+23"},
      // 18 digits in fixed notation: no longer than the exponent text (m + 5) is fixed.
      {1.2345678901234568e17, "123456789012345680"},  // 18 against 22
      {1.234567890123e17, "123456789012300000"},      // 18 against 18
      {1.23456789012e17, "1.23456789012e+17"},        // 18 against 17
      {1.2345e17, "1.2345e+17"},
      // Below 1: 17 digits after "0." or the exponent text, unless fixed is no longer.
      {1.5e-15, "0.0000000000000015"},                 // 17 digits
      {1.2345678901234567e-1, "0.12345678901234566"},  // 18, shorter than 1.23...e-01
      {0.1 + 0.2, "0.30000000000000004"},
      {1.2345678901234567e-4, "0.00012345678901234567"},  // 22 against 22
      {1.2345678901234564e-5, "1.2345678901234564e-05"},  // 23 against 22
      {1.0 / 3, "0.3333333333333333"},
      {2.0 / 3, "0.6666666666666666"},
      {100.0 / 3, "33.333333333333336"},
      {-1.5, "-1.5"},
      {123456.789, "123456.789"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(Written(value), text) << text;
    char buffer[qzc::kDoubleChars];
    EXPECT_EQ(std::string(buffer, qzc::AppendDoubleByToChars(buffer, value)), text) << text;
  }
}

TEST(QzcNumbers, WritingIsTheTextOfToCharsByteForByte) {
  // The fast writer against the two calls of std::to_chars it replaces: random bit patterns
  // over all exponents, the same near 1 (every kind of text), each exponent with the least and
  // greatest significands (the powers of 2, the ends of each binade), and the doubles at the
  // whole numbers from 1 to 10^23.
  int mismatches = 0;
  auto same = [&mismatches](std::uint64_t bits) {
    const double value = FromBits(bits);
    char ours[qzc::kDoubleChars], reference[qzc::kDoubleChars];
    const std::string a(ours, qzc::AppendDouble(ours, value));
    const std::string b(reference, qzc::AppendDoubleByToChars(reference, value));
    if (a != b && ++mismatches <= 5) ADD_FAILURE() << std::hex << bits << ": " << a << " " << b;
  };
  Random random;
  for (int i = 0; i < 2000000; ++i) same(random.Next());
  for (int i = 0; i < 2000000; ++i) {
    const std::uint64_t bits = random.Next();
    same((bits & 0x800fffffffffffffull) | ((1023ull + bits % 141 - 70) << 52));
  }
  for (std::uint64_t exponent = 0; exponent < 2048; ++exponent) {
    for (std::uint64_t significand : {0ull, 1ull, 2ull, 0xffffffffffffeull, 0xfffffffffffffull}) {
      same(exponent << 52 | significand);
      same(1ull << 63 | exponent << 52 | significand);
    }
  }
  for (double whole = 1; whole < 1e23; whole = std::ceil(whole * 1.001)) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &whole, sizeof bits);
    for (std::uint64_t k = bits - 2; k <= bits + 2; ++k) same(k);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(QzcNumbers, WholeNumbersBelow1e17AreWrittenInFull) {
  // A double that is a whole number below 10^17 is written as that integer, all its digits.
  Random random;
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const int digits = 1 + i % 17;
    const std::uint64_t n =
        random.Next() % (i % 17 == 16 ? 100000000000000000ull : 1ull << (digits * 10 / 3));
    const double value = static_cast<double>(n);
    const auto whole = static_cast<std::uint64_t>(value);  // exact: value is a whole number
    const std::string text = (i & 1 ? "-" : "") + std::to_string(whole);
    if (Written(i & 1 ? -value : value) != text && ++mismatches <= 5) ADD_FAILURE() << text;
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(QzcNumbers, WritingStaysWithinItsRoom) {
  // AppendDouble may use the kDoubleChars characters from where it writes and no more.
  const double values[] = {-1.2345678901234567e-300,
                           -0x1p52 + 0.5,
                           -1.2345678901234567e-4,
                           -0x1p64,
                           -0x1p70,
                           -5e-324,
                           -1e-16,
                           -0.1,
                           -1.7976931348623157e308};
  for (double value : values) {
    char buffer[qzc::kDoubleChars + 16];
    std::memset(buffer, '#', sizeof buffer);
    const char* end = qzc::AppendDouble(buffer, value);
    EXPECT_LE(end - buffer, 24) << value;
    for (std::size_t k = qzc::kDoubleChars; k < sizeof buffer; ++k)
      EXPECT_EQ(buffer[k], '#') << value << " at " << k;
  }
}

}  // namespace
