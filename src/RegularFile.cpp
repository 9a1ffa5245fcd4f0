#include "RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kQZC::detail {

FileFault ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* text,
                          int* error) {
  *error = 0;
  text->clear();
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno;
    return *error == EISDIR ? FileFault::Directory : FileFault::CannotOpen;
  }
  struct stat st {};
  FileFault fault = FileFault::None;
  if (::fstat(fd, &st) != 0) {
    *error = errno;
    fault = FileFault::CannotRead;
  } else if (S_ISDIR(st.st_mode)) {
    fault = FileFault::Directory;
  } else if (!S_ISREG(st.st_mode)) {
    fault = FileFault::NotRegular;
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    fault = FileFault::TooLarge;
  }
  if (fault == FileFault::None) {
    // A regular file never blocks; the limit is checked again while reading, as the file may
    // grow meanwhile.
    text->reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        *error = errno;
        fault = FileFault::CannotRead;
        break;
      }
      if (text->size() + static_cast<std::size_t>(n) > maxBytes) {
        fault = FileFault::TooLarge;
        break;
      }
      text->append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return fault;
}

}  // namespace kQZC::detail
