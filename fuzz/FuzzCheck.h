// Helpers shared by the fuzz targets: a property that fails aborts with a message, so that
// libFuzzer reports the input; standard output (the library's console line) is discarded.
#ifndef QZC_FUZZ_FUZZ_CHECK_H
#define QZC_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace qzcfuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

// Sends std::cout to a buffer while it lives; Take returns and empties it.
class QuietStdout {
 public:
  QuietStdout() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~QuietStdout() { std::cout.rdbuf(old_); }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;
  std::string Take() {
    std::string text = buffer_.str();
    buffer_.str(std::string());
    return text;
  }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

}  // namespace qzcfuzz

#endif
