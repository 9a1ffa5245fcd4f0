// qzc: the command-line front of libQZCoordinates (the commands are in qzc.cpp).
#include <malloc.h>

#include "commands.h"

int main(int argc, char** argv) {
  // glibc gives each thread that allocates a malloc arena of its own, 64 MiB of address space
  // each, up to eight per core: the tool's workers and the library's pool threads would take a
  // gigabyte of it under a limit such as `ulimit -v`. They allocate little, so a few arenas
  // shared do.
  mallopt(M_ARENA_MAX, 4);
  return qzc::Main(argc, argv);
}
