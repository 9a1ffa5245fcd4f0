// Internal to the library (not installed, not exported): the library's two console lines (a
// date before 1980, an unsupported equinox) go to standard output, flushed at once.
#ifndef QZC_CONSOLE_LINE_H
#define QZC_CONSOLE_LINE_H

#include <iostream>

namespace kQZC::detail {

inline void WriteConsoleLine(const char* text) { std::cout << text << std::endl; }

}  // namespace kQZC::detail

#endif
