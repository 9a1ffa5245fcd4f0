// The number reading of qzc: its fast path for short decimals must accept, refuse and read
// exactly as std::from_chars does.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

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

}  // namespace
