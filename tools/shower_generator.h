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

}  // namespace qzc

#endif
