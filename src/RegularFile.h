// Internal to the library (not installed, not exported): reading a whole data file (a
// leap-seconds.list, an IERS table) that must be a regular file. Opened without blocking and
// checked before a byte is read, so that a FIFO, a terminal or a device named by mistake is
// refused at once instead of waiting forever for a writer.
#ifndef QZC_REGULAR_FILE_H
#define QZC_REGULAR_FILE_H

#include <cstddef>
#include <string>

namespace kQZC::detail {

// Why a file could not be read.
enum class FileFault {
  None,        // read whole
  CannotOpen,  // open failed: `error` holds errno (ENOENT, EACCES, ELOOP, ...)
  Directory,   // a directory
  NotRegular,  // a FIFO, socket, character or block device
  TooLarge,    // longer than the limit given
  CannotRead,  // a read failed: `error` holds errno
};

// Reads the whole of the regular file `path` into *text (at most maxBytes bytes). On failure
// *text is unspecified and *error is the errno of the failing call (0 where none applies).
FileFault ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string* text,
                          int* error);

}  // namespace kQZC::detail

#endif
