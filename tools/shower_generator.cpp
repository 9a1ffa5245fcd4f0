/*
 * Writes made-up showers as CSV, either plain or mixed with awkward and broken rows. Both writers
 * seed one SplitMix64, take the common quantities of a row from Draw and then draw a few more
 * numbers of their own. The output therefore depends on the number and order of the draws: adding,
 * dropping or swapping one changes the rows after it. The GPS second is carried from row to row,
 * while the other quantities are drawn afresh.
 */
#include "shower_generator.h"

#include <charconv>
#include <cmath>
#include <string>

#include "SplitMix64.h"

namespace qzc {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr std::uint32_t kStartGPS = 1230422418;  // 2019-01-01 00:00:00 UTC (18 leap seconds)
constexpr double kSpanSeconds = 4 * 365.25 * 86400;
constexpr double kMinCosZenith = 0.5;  // 60 degrees
constexpr double kCoreRadius = 12000;  // metres

// The quantities both generators draw for one shower, in the order they draw them: the step
// of the GPS second, the direction (cos zenith uniform above 60 degrees, azimuth uniform), the
// core (uniform in a disc) and the angular resolution.
struct Drawn {
  // Angles and sigma are in radians; r (metres) and alpha are the polar coordinates of the core.
  double cosZenith, sinZenith, phi, r, alpha, sigma;
};

// Advances *gps by a whole number of seconds, zero included, so times never go back. With 1000000
// rows meanGap is about 126.2 s and a step lies between 0 and 252 s.
Drawn Draw(SplitMix64& random, double meanGap, double* gps) {
  Drawn d{};
  *gps += std::floor(2 * meanGap * random.Unit());
  d.cosZenith = 1 - (1 - kMinCosZenith) * random.Unit();
  d.sinZenith = std::sqrt(1 - d.cosZenith * d.cosZenith);
  d.phi = 2 * kPi * random.Unit() - kPi;
  // The square root makes the density even, as the area within r grows with r squared: a draw of
  // 0.25 gives 6000 m, half the radius around a quarter of the disc.
  d.r = kCoreRadius * std::sqrt(random.Unit());
  d.alpha = 2 * kPi * random.Unit();
  d.sigma = (0.3 + 1.7 * random.Unit()) * kPi / 180;
  return d;
}

}  // namespace

bool WriteShowers(std::FILE* out, std::uint64_t rows, std::uint64_t seed) {
  SplitMix64 random(seed);
  std::fputs("event,gps,x,y,u,v,cov_uu,cov_vv,cov_uv\n", out);
  // Zero rows leave just the header, and the test avoids dividing by zero.
  const double meanGap = rows > 0 ? kSpanSeconds / static_cast<double>(rows) : 0;
  double gps = kStartGPS;
  for (std::uint64_t event = 1; event <= rows; ++event) {
    const Drawn d = Draw(random, meanGap, &gps);
    const double sinZenith = d.sinZenith, phi = d.phi, r = d.r, alpha = d.alpha, sigma = d.sigma;
    const double sigmaU = sigma * (0.8 + 0.4 * random.Unit());
    const double sigmaV = sigma * (0.8 + 0.4 * random.Unit());
    // Staying within 0.3 of zero keeps the covariance matrix positive definite, since its
    // determinant is sigmaU^2 sigmaV^2 (1 - rho^2).
    const double rho = 0.6 * random.Unit() - 0.3;
    std::fprintf(out, "%llu,%.0f,%.1f,%.1f,%.6f,%.6f,%.4e,%.4e,%.4e\n",
                 static_cast<unsigned long long>(event), gps, r * std::cos(alpha),
                 r * std::sin(alpha), sinZenith * std::cos(phi), sinZenith * std::sin(phi),
                 sigmaU * sigmaU, sigmaV * sigmaV, rho * sigmaU * sigmaV);
  }
  // The stream's error flag is sticky, so this one test also covers the unchecked prints above.
  return std::fflush(out) == 0 && !std::ferror(out);
}

namespace {

// The 64 characters are ample for what is passed here, at most a ten-digit GPS second.
void Fixed(std::string* out, double value, int digits) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits).ptr;
  out->append(text, end);
}

void Scientific(std::string* out, double value, int digits) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, digits).ptr;
  out->append(text, end);
}

}  // namespace

bool WriteMixedShowers(std::FILE* out, std::uint64_t rows, std::uint64_t seed,
                       MixedShowerCounts* counts) {
  constexpr std::uint64_t kLongEvery = 1000000, kLongAt = 500, kLong = 3u << 20;
  constexpr std::uint64_t kHugeEvery = 10000000, kHugeAt = 700, kHuge = 17u << 20;
  SplitMix64 random(seed);
  *counts = MixedShowerCounts();
  std::string text = "event,gps,x,y,u,v,cov_uu,cov_vv,cov_uv,note\n";
  counts->outputLF = 1;
  const double meanGap = rows > 0 ? kSpanSeconds / static_cast<double>(rows) : 0;
  double gps = kStartGPS;
  bool ok = true;
  for (std::uint64_t event = 1; event <= rows; ++event) {
    const Drawn d = Draw(random, meanGap, &gps);
    const double sinZenith = d.sinZenith, phi = d.phi, r = d.r, alpha = d.alpha, sigma = d.sigma;
    // One draw decides the whole shape of the row through different shifts, so a bad or odd row
    // uses up as many random numbers as a plain one.
    const std::uint64_t dice = random.Next();
    // The two cannot coincide, as row numbers ending in 000700 never end in 000500. A long row is
    // kept good so that its note must come through whole.
    const bool huge = event % kHugeEvery == kHugeAt, long3 = event % kLongEvery == kLongAt;
    const bool bad = huge || (!long3 && dice % 1000 == 0);
    const int badKind = static_cast<int>((dice >> 10) % 5);

    text += std::to_string(event);
    text += ',';
    if (bad && badKind == 1)
      text += "-1";
    else
      Fixed(&text, gps, 0);
    text += ',';
    if ((dice >> 20) % 100 != 0) Fixed(&text, r * std::cos(alpha), 1);  // else an empty x
    text += ',';
    // Remainders 0 and 1 of the same number exclude each other, so x and y are never both empty.
    if ((dice >> 20) % 100 != 1) Fixed(&text, r * std::sin(alpha), 1);  // else an empty y
    text += ',';
    if (bad && badKind == 0) {
      text += "0.9,0.9";
    } else {
      // Only the text of u is left out; its comma stays, so the row keeps its ten fields.
      if (!(bad && badKind == 4)) Fixed(&text, sinZenith * std::cos(phi), 6);
      text += ',';
      Fixed(&text, sinZenith * std::sin(phi), 6);
    }
    for (const double c : {sigma * sigma, 0.8 * sigma * sigma, 0.1 * sigma * sigma}) {
      text += ',';
      Scientific(&text, c, 4);
    }
    // Here the comma goes too, leaving nine fields under a header of ten.
    if (!(bad && badKind == 2)) {
      text += ',';
      const std::size_t noteStart = text.size();
      const int noteKind = static_cast<int>((dice >> 30) % 20);
      if (long3) {
        text += '"';
        // Appends 3145 lines of 999 letters and an LF, 3145000 bytes, stopping before kLong is
        // passed.
        for (std::uint64_t k = 0; k + 1000 <= kLong; k += 1000) text.append(999, 'y') += '\n';
        text += '"';
      } else if (huge) {
        text.append(kHuge, 'z');
      } else if (bad && badKind == 3) {
        text += "\"x\"y";
      } else if (noteKind == 0) {
        // empty
      } else if (noteKind < 4) {
        text += "\"a, \"\"b\"\"\"";
      } else if (noteKind == 4) {
        text += (dice >> 40) % 3 == 0   ? "\"two\r\nlines\""
                : (dice >> 40) % 3 == 1 ? "\"two\nlines\""
                                        : "\"two\rlines\"";
      } else {
        text.append(1 + (dice >> 36) % 24, static_cast<char>('a' + noteKind));
      }
      // Counts LF bytes only: a note split by CRLF adds one, a note split by a lone CR none.
      if (!bad)
        for (std::size_t k = noteStart; k < text.size(); ++k) counts->outputLF += text[k] == '\n';
    }
    const int end = static_cast<int>((dice >> 48) % 20);
    text += end == 0 ? "\r" : end < 3 ? "\r\n" : "\n";
    // After a lone CR the "\n" completes a CRLF instead of making an empty line; the counts hold
    // either way.
    if ((dice >> 56) % 200 == 0)
      text += (dice >> 54) % 2 == 0 ? "\n" : " \t\n";  // an empty or blank line
    if (bad) {
      ++counts->bad;
    } else {
      ++counts->good;
      ++counts->outputLF;
    }
    // Written out between rows only, so noteStart stays valid within a row. After a failed write
    // nothing more is written, but the text is still cleared and memory stays bounded.
    if (text.size() >= (1u << 20)) {
      ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
      text.clear();
    }
  }
  ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  return ok && std::fflush(out) == 0 && !std::ferror(out);
}

}  // namespace qzc
