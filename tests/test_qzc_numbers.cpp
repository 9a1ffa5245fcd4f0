// The number reading of qzc: its fast path for short decimals must accept, refuse and read
// exactly as std::from_chars does.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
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

}  // namespace
