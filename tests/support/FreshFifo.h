// A FIFO made afresh at a path: a test's temporary names carry its process id, which the
// system reuses, so a FIFO left by an earlier run under the same id is removed first.
#ifndef QZC_TESTS_FRESH_FIFO_H
#define QZC_TESTS_FRESH_FIFO_H

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qzctest {

inline bool MakeFreshFifo(const std::string& path) {
  ::unlink(path.c_str());
  return ::mkfifo(path.c_str(), 0600) == 0;
}

}  // namespace qzctest

#endif
