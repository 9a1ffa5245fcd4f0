// The streaming core of qzc showers: a CSV of reconstructed showers in, the same rows with
// their sky directions and uncertainties out. Also used in-process by the benchmark.
//
// Input: a header row naming at least the columns gps, u, v, and optionally x, y, cov_uu,
// cov_vv, cov_uv, in any order among any others (names matched without regard to case or
// surrounding blanks); then one shower per row. gps is the event's GPS second, an unsigned
// 32-bit integer; u, v its direction cosines along the site plane's x and y; x, y its core in
// metres (empty or absent: 0; today's sky is taken at the site-plane origin, so they change no
// output); cov_* the covariance of (u, v). The CSV is read by CsvReader (csv_reader.h): quoted
// fields ("a,b", "" for a quote) may span lines, lines end in \n, \r\n or \r, empty and blank
// lines are skipped, a UTF-8 byte-order mark at the start is dropped; a row is numbered by the
// line it starts on.
//
// Output: each good row as it came (the bytes of all its lines), followed by the columns of
// kShowerOutputColumns, each name followed by ShowerStreamOptions::suffix. A bad row (a field too
// many or too few, a known column other than x, y empty or not a finite number, gps not an
// unsigned 32-bit integer, u^2 + v^2 > 1, a quoting fault, a row over 16 MiB) is reported with
// its line number and not written. Memory stays bounded whatever the input's length.
#ifndef QZC_TOOLS_SHOWER_STREAM_H
#define QZC_TOOLS_SHOWER_STREAM_H

#include <cstdint>
#include <cstdio>
#include <string>

class TShowerParams;

namespace qzc {

// The columns appended to every row, in degrees. azimuth is the site-plane azimuth phi from x
// (east) towards y (north), not the horizontal azimuth from the south; dzenith and dazimuth
// are the first-order uncertainties of zenith and azimuth. Without any cov_* column in the
// input the two uncertainty fields are left empty; an absent cov_* column among present ones
// reads as 0.
constexpr const char* kShowerOutputColumns =
    "zenith_deg,azimuth_deg,ra_deg,dec_deg,gal_l_deg,gal_b_deg,dzenith_deg,dazimuth_deg";


struct ShowerStreamOptions {
  std::string name = "-";             // the input's name in messages
  std::FILE* diagnostics = stderr;    // bad rows and errors go here; nullptr drops them
  bool progress = false;              // draw a progress line on `diagnostics` (a terminal)
  std::uint64_t inputBytes = 0;       // size of the input for the percentage; 0 if unknown
  std::string suffix;                 // appended to the name of every added column
};

struct ShowerStreamResult {
  std::uint64_t goodRows = 0;  // rows written
  std::uint64_t badRows = 0;   // rows reported and dropped
  int status = 0;              // kExitOk, kExitBadRows, or kExitUsage (no header, the header
                               // lacks gps, u or v or has a column of the added names, or
                               // reading or writing failed)
};

// StreamShowers(in, out, options): reads `in` to its end, writes to `out` and flushes it.
ShowerStreamResult StreamShowers(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options);

}  // namespace qzc

#endif
