// icrs_points: the ICRS road of QZCIcrs.h on points read from standard input, for the
// comparison with astropy (compare_astropy.py), which has no other way into the library yet.
//
// Each input line is a command and its numbers, separated by blanks; each gives one output
// line of numbers (%.17g), in the same order:
//   azel2icrs LAT LON HEIGHT AZ EL GPS DUT1 XP YP       -> RA DEC
//   azel2icrs LAT LON HEIGHT AZ EL GPS                  -> RA DEC (no Earth orientation given:
//       the IERS table in use, none unless loaded by an eop line)
//   eop PATH                                            -> (nothing) loads an IERS file with
//       kEOP::Load before the next lines ("none": no table); a refused one ends the program
//       with status 2
//   icrs2azel LAT LON HEIGHT RA DEC GPS DUT1 XP YP      -> AZ EL
//   quarn2icrs X Y GPS U V DUT1 XP YP                   -> RA DEC LAT LON AZ EL
//       (LAT LON AZ EL: the core and the horizontal direction of quarn2azel)
//   icrs2gal RA DEC                                     -> L B
//   icrs2supergal RA DEC                                -> SGL SGB
//   gal2supergal L B                                    -> SGL SGB
// Angles in degrees, azimuths from the south towards the west (the library's convention),
// heights in metres, DUT1 in seconds, XP YP in arcseconds. The last output line is
//   time NS
// the nanoseconds per call spent in the library's functions (the reading and writing not
// counted). A line that cannot be read ends the program with status 2.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "QZCEarthOrientation.h"
#include "QZCIcrs.h"

namespace {

struct Line {
  std::string command;
  std::vector<double> in;
  std::string path;  // of an eop line
};

std::size_t Arity(const std::string& command, std::size_t given) {
  if (command == "azel2icrs" && given == 6) return 6;
  if (command == "azel2icrs" || command == "icrs2azel") return 9;
  if (command == "quarn2icrs") return 8;
  if (command == "icrs2gal" || command == "icrs2supergal" || command == "gal2supergal") return 2;
  return 0;
}

}  // namespace

int main() {
  std::vector<Line> lines;
  std::string text;
  for (std::size_t number = 1; std::getline(std::cin, text); ++number) {
    std::istringstream words(text);
    Line line;
    if (!(words >> line.command)) continue;
    if (line.command == "eop") {  // run in its place among the others, below
      words >> line.path;
      lines.push_back(std::move(line));
      continue;
    }
    double value = 0;
    while (words >> value) line.in.push_back(value);
    const std::size_t arity = Arity(line.command, line.in.size());
    if (arity == 0 || line.in.size() != arity || !words.eof()) {
      std::fprintf(stderr, "icrs_points: line %zu: cannot read '%s'\n", number, text.c_str());
      return 2;
    }
    lines.push_back(std::move(line));
  }

  std::vector<std::vector<double>> out(lines.size());
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& c = lines[k].command;
    const double* a = lines[k].in.data();
    std::vector<double>& o = out[k];
    if (c == "eop") {
      const std::string& path = lines[k].path;
      if (path == "none") {
        kEOP::Unload();
        continue;
      }
      const kEOP::TLoadResult loaded = kEOP::Load(path);
      if (!loaded.fOK) {
        std::fprintf(stderr, "icrs_points: %s\n", loaded.fMessage.c_str());
        return 2;
      }
      continue;
    }
    if (c == "azel2icrs" && lines[k].in.size() == 6) {
      o.assign(2, 0);
      azel2icrs(a[0], a[1], a[2], a[3], a[4], a[5], &o[0], &o[1]);
    } else if (c == "azel2icrs" || c == "icrs2azel") {
      TEarthOrientation eop;
      eop.fDUT1 = a[6];
      eop.fXp = a[7];
      eop.fYp = a[8];
      o.assign(2, 0);
      if (c == "azel2icrs") {
        azel2icrs(a[0], a[1], a[2], a[3], a[4], a[5], &o[0], &o[1], &eop);
      } else {
        icrs2azel(a[0], a[1], a[2], a[3], a[4], a[5], &o[0], &o[1], &eop);
      }
    } else if (c == "quarn2icrs") {
      TEarthOrientation eop;
      eop.fDUT1 = a[5];
      eop.fXp = a[6];
      eop.fYp = a[7];
      o.assign(6, 0);
      quarn2icrs(a[0], a[1], a[2], a[3], a[4], &o[0], &o[1], &eop);
      quarn2azel(a[0], a[1], a[3], a[4], &o[2], &o[3], &o[4], &o[5]);
    } else if (c == "icrs2gal") {
      o.assign(2, 0);
      icrs2gal(a[0], a[1], &o[0], &o[1]);
    } else if (c == "icrs2supergal") {
      o.assign(2, 0);
      icrs2supergal(a[0], a[1], &o[0], &o[1]);
    } else {
      o.assign(2, 0);
      gal2supergal(a[0], a[1], &o[0], &o[1]);
    }
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();

  for (std::size_t k = 0; k < out.size(); ++k) {
    if (lines[k].command == "eop") continue;  // no output line
    const std::vector<double>& o = out[k];
    for (std::size_t i = 0; i < o.size(); ++i) std::printf(i ? " %.17g" : "%.17g", o[i]);
    std::printf("\n");
  }
  std::printf("time %.1f\n", lines.empty() ? 0.0 : ns / static_cast<double>(lines.size()));
  return 0;
}
