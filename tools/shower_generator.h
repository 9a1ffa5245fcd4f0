// Synthetic reconstructed showers for examples, tests and benchmarks: a deterministic CSV in
// the form qzc showers reads.
#ifndef QZC_TOOLS_SHOWER_GENERATOR_H
#define QZC_TOOLS_SHOWER_GENERATOR_H

#include <cstdint>
#include <cstdio>

namespace qzc {

// WriteShowers(out, rows, seed): a header row "event,gps,x,y,u,v,cov_uu,cov_vv,cov_uv" and
// `rows` showers. The same rows and seed give the same bytes on every platform that rounds
// printf's "%.*f" and "%.*e" correctly (the random numbers are the project's own, not the
// standard library's distributions):
//   - GPS seconds ascending from 2019-01-01 00:00:00 UTC over about four years;
//   - directions isotropic (uniform in solid angle) up to 60 degrees from the zenith;
//   - cores uniform in a disc of 12 km radius around the site-plane origin;
//   - direction-cosine uncertainties of 0.3 to 2 degrees with correlations up to +-0.3.
// Returns false when writing failed.
bool WriteShowers(std::FILE* out, std::uint64_t rows, std::uint64_t seed);

// What WriteMixedShowers wrote, and so what qzc showers must make of it.
struct MixedShowerCounts {
  std::uint64_t good = 0;      // rows qzc showers writes
  std::uint64_t bad = 0;       // rows it reports and drops
  std::uint64_t outputLF = 0;  // LF bytes of its output: the header's, one per good row, and
                               // those inside the good rows' quoted notes
};

// WriteMixedShowers(out, rows, seed, counts): `rows` rows of showers of the same kinds as
// WriteShowers (other numbers) with a column `note`, and mixed in what a reader must cope with:
// LF, CRLF and lone-CR line ends; empty and blank lines; notes empty, plain, quoted with commas
// and doubled quotes, or holding a line end; empty x or y; one row in a thousand bad (u^2 + v^2
// above 1, gps -1, a field missing, text after a closing quote, u empty). Row 500 and every
// millionth after it has a quoted note of 3 MiB over 3146 lines, row 700 and every ten-millionth
// after it a note of 17 MiB (a bad row: over the 16 MiB limit). Deterministic. Returns false
// when writing failed.
bool WriteMixedShowers(std::FILE* out, std::uint64_t rows, std::uint64_t seed,
                       MixedShowerCounts* counts);

}  // namespace qzc

#endif
