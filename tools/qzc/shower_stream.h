// The streaming core of qzc showers: a CSV of reconstructed showers in, the same rows with
// their sky directions and uncertainties out. Also used in-process by the benchmark.
//
// What it reads and writes is stated once, in ShowersHelp() (`qzc showers --help`), whose
// added columns are the rows of kQZC::ShowerSkyQuantities; the CSV itself is read by CsvReader
// (csv_reader.h), which states its rules. Beyond those texts column names are matched without
// regard to case or surrounding blanks. Memory stays bounded whatever the input's length and the
// thread count: the input is read in chunks and its rows put on the sky in batches of
// kShowerBlock. The calling thread reads the chunks straight into the items of an ordered map
// (ordered_map.h, at most kMaxInFlight chunks in flight), whose workers find the rows that
// begin in each (a row belongs to the chunk it starts in), parse, convert and format them; the
// calling thread writes them in input order, and reads itself what a worker could not know: a
// row that runs past its chunk's end, and a chunk whose first row the worker took to start at
// a line end inside a quoted field. What is written to `out` and to the diagnostics is byte for
// byte the same on any number of threads and any chunk size. Every row after the header is
// written or reported bad.
#ifndef QZC_TOOLS_SHOWER_STREAM_H
#define QZC_TOOLS_SHOWER_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "sky_options.h"

namespace qzc {

// The text of `qzc showers --help`: usage, the CSV contract, the exit statuses.
std::string ShowersHelp();

// The columns appended to every row on the road `frame`: the `column` names of
// kQZC::ShowerSkyQuantities on that road, in order, joined by commas.
std::string ShowerOutputColumns(TSkyFrame frame);

// Rows of one batch, whose good ones one call of showers2sky puts on the sky (fewer at the end of
// a chunk's rows).
constexpr std::size_t kShowerBlock = 1024;

struct ShowerStreamOptions {
  std::string name = "-";           // the input's name in messages
  std::FILE* diagnostics = stderr;  // bad rows and errors go here; nullptr drops them
  bool progress = false;            // draw a progress line on `diagnostics` (a terminal)
  std::uint64_t inputBytes = 0;     // size of the input for the percentage; 0 if unknown
  std::string suffix;               // appended to the name of every added column
  SkyOptions sky;                   // the road and the Earth orientation of the ICRS road
  int threads = 0;                  // threads parsing and converting the rows (0: kQZC::Threads(),
                                    // at most 1024, of which at most kMaxInFlight - 1 start)
  std::uint64_t maxErrors = 100;    // bad rows reported one by one; the rest counted by reason
  std::size_t chunkBytes = 0;       // most bytes read at a time (0: 256 KiB; at most 8 MiB); the
                                    // tests' tiny chunks put their ends everywhere in a row
};

struct ShowerStreamResult {
  std::uint64_t goodRows = 0;  // rows written
  std::uint64_t badRows = 0;   // rows reported and dropped
  int status = 0;              // kExitOk, kExitBadRows, or kExitUsage (no header, the header
                               // lacks gps, u or v or has a column of the added names, or
                               // reading or writing failed, or memory ran out)
};

// StreamShowers(in, out, options): reads `in` to its end, writes to `out` and flushes it.
ShowerStreamResult StreamShowers(std::FILE* in, std::FILE* out, const ShowerStreamOptions& options);

}  // namespace qzc

#endif
