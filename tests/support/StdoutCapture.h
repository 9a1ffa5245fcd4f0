// Standard output (std::cout, where the library writes its console lines) into a buffer, so
// that a test can check what a call wrote. Header-only, no GoogleTest (the fuzz targets use it
// too). Not thread-safe: one capture at a time, on the thread that writes.
#ifndef QZC_TESTS_SUPPORT_STDOUT_CAPTURE_H
#define QZC_TESTS_SUPPORT_STDOUT_CAPTURE_H

#include <iostream>
#include <sstream>
#include <string>

namespace qzctest {

// Everything written to std::cout while it lives goes to the buffer instead of the terminal.
class StdoutCapture {
 public:
  StdoutCapture() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~StdoutCapture() { std::cout.rdbuf(old_); }
  StdoutCapture(const StdoutCapture&) = delete;
  StdoutCapture& operator=(const StdoutCapture&) = delete;

  // What was written so far.
  std::string Text() const { return buffer_.str(); }
  // What was written so far, emptying the buffer.
  std::string Take() {
    std::string text = buffer_.str();
    buffer_.str(std::string());
    return text;
  }

 private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

}  // namespace qzctest

#endif
