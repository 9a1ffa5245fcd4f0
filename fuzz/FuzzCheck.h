// Helpers shared by the fuzz targets: a property that fails aborts with a message, so that
// libFuzzer reports the input. The references and the capture of standard output (the
// library's console line) are the tests' own, in tests/support/.
#ifndef QZC_FUZZ_FUZZ_CHECK_H
#define QZC_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

namespace qzcfuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

}  // namespace qzcfuzz

#endif
