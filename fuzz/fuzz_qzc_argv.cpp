// Fuzz target: the argument parsing of every qzc subcommand, in-process (qzc::Main).
//
// Input: byte 0 picks the command (time, utm, latlon, site, showers, exposure, leap, local,
// eop; any other value takes the command from the bytes too), the rest is split at NUL bytes
// into at most 64 arguments. Each '/' becomes '_', so that a path names only the files of a
// scratch directory, where the commands run: a small good CSV (showers.csv), one with bad rows
// (bad.csv), qzc showers' own output (own.csv), sky directions for qzc local (sky.csv), a
// leap-second list with an invented leap second in 2027 (future.list), three days of the IERS
// C04 series (eop.txt, also the runs' Earth orientation through QZC_EOP, so that no run reads
// astropy's whole series). Standard input is another small CSV, rewound each time; standard
// output is discarded. qzc exposure --nside N writes 12 N^2 rows, which takes longer than the
// timeout for a large N without being a hang: a value of --nside longer than two characters
// becomes 99. Properties, besides no crash, no sanitizer report and no hang (-timeout):
//   - the exit status is 0, 1 or 2;
//   - status 1 and 2 come with a message on standard error; whatever is written there (a
//     warning with status 0 too) is whole lines, each "qzc ...".
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "LeapLists.h"
#include "commands.h"

namespace {

using qzcfuzz::Check;

constexpr const char* kCommands[] = {"time",     "utm",  "latlon", "site", "showers",
                                     "exposure", "leap", "local",  "eop"};
constexpr std::size_t kMaxArgs = 64;

const char kGood[] =
    "event,gps,x,y,u,v,cov_uu,cov_vv,cov_uv\n"
    "1,1230470096,-7513.7,2744.4,-0.766039,0.141134,1.0290e-03,7.9122e-04,-1.1612e-04\n"
    "2,1230536913,,-1520.6,0.475290,0.370687,2.4810e-04,3.6970e-04,5.7304e-05\n";
const char kBad[] = "gps,u,v,note\n1000000000,0.9,0.9,a\n\"x,1,2\n1000000000,0.1,0.1,\"b\nc\"\n";
const char kOwn[] = "gps,u,v,zenith_deg\n1000000000,0.5,0,30.000000000000004\n";
const char kEOP[] =
    "2016  12  15  57737   0.113006   0.267433  -0.3902622   0.0012599  -0.000112  -0.000290   "
    "0.000059   0.000045  0.0000143  0.0000132    0.000037    0.000033\n"
    "2016  12  16  57738   0.111724   0.267275  -0.3914918   0.0012507  -0.000106  -0.000286   "
    "0.000059   0.000045  0.0000132  0.0000132    0.000037    0.000033\n"
    "2016  12  17  57739   0.110800   0.266540  -0.3927496   0.0012781  -0.000096  -0.000257   "
    "0.000058   0.000044  0.0000103  0.0000132    0.000037    0.000033\n";
const char kSky[] =
    "gps,ra_deg,dec_deg,x,y\n1000000000,345.1,-30,0,0\n1230470096.5,83.6,22,-7513.7,\n"
    "1,400,0,0,0\n";

struct Sandbox {
  std::string dir;
  int home = -1, here = -1;  // the starting directory and the scratch one
  std::FILE* input = nullptr;
  std::FILE* sink = nullptr;
};

Sandbox& TheSandbox() {
  static Sandbox box;
  return box;
}

void Write(const std::string& path, const char* text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  Check(f != nullptr && std::fputs(text, f) >= 0 && std::fclose(f) == 0,
        "writing the scratch files");
}

void RemoveSandbox() {
  const Sandbox& box = TheSandbox();
  for (const char* name :
       {"showers.csv", "bad.csv", "own.csv", "sky.csv", "stdin.csv", "future.list", "eop.txt"})
    std::remove((box.dir + "/" + name).c_str());
  rmdir(box.dir.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Sandbox& box = TheSandbox();
  char pattern[] = "/tmp/qzc_argv_XXXXXX";
  Check(mkdtemp(pattern) != nullptr, "a scratch directory");
  box.dir = pattern;
  Write(box.dir + "/showers.csv", kGood);
  Write(box.dir + "/bad.csv", kBad);
  Write(box.dir + "/own.csv", kOwn);
  Write(box.dir + "/sky.csv", kSky);
  Write(box.dir + "/stdin.csv", kGood);
  Write(box.dir + "/future.list", qzctest::kFutureList.c_str());
  Write(box.dir + "/eop.txt", kEOP);
  Check(setenv("QZC_EOP", (box.dir + "/eop.txt").c_str(), 1) == 0, "QZC_EOP");
  std::atexit(RemoveSandbox);
  box.home = open(".", O_RDONLY | O_DIRECTORY);
  box.here = open(box.dir.c_str(), O_RDONLY | O_DIRECTORY);
  box.input = std::fopen((box.dir + "/stdin.csv").c_str(), "rb");
  box.sink = std::fopen("/dev/null", "wb");
  // The library's console line goes to std::cout, that is to descriptor 1: discard it too.
  const int null = open("/dev/null", O_WRONLY);
  Check(box.home >= 0 && box.here >= 0 && box.input != nullptr && box.sink != nullptr &&
            null >= 0 && dup2(null, 1) == 1,
        "the sandbox");
  close(null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::vector<std::string> args{"qzc"};
  if (data[0] < sizeof kCommands / sizeof kCommands[0]) args.push_back(kCommands[data[0]]);
  std::string arg;
  for (std::size_t k = 1; k <= size && args.size() <= kMaxArgs; ++k) {
    if (k == size || data[k] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += data[k] == '/' ? '_' : static_cast<char>(data[k]);
    }
  }
  if (args.size() > 1 && args[1] == "exposure") {
    for (std::size_t k = 2; k < args.size(); ++k) {
      std::string& a = args[k];
      if (a == "--nside" && k + 1 < args.size() && args[k + 1].size() > 2) args[k + 1] = "99";
      if (a.rfind("--nside=", 0) == 0 && a.size() > 10) a = "--nside=99";
    }
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  Sandbox& box = TheSandbox();
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* err = open_memstream(&text, &length);
  Check(err != nullptr, "a stream for standard error");
  // glibc's stdin, stdout and stderr are variables: the commands' streams for this call.
  std::FILE* const saved[3] = {stdin, stdout, stderr};
  std::rewind(box.input);
  stdin = box.input;
  stdout = box.sink;
  stderr = err;
  Check(fchdir(box.here) == 0, "into the scratch directory");
  const int status = qzc::Main(static_cast<int>(args.size()), argv.data());
  Check(fchdir(box.home) == 0, "back from the scratch directory");
  std::fflush(stdout);
  stdin = saved[0];
  stdout = saved[1];
  stderr = saved[2];
  std::fclose(err);
  const std::string message(text, length);
  std::free(text);

  Check(status == 0 || status == 1 || status == 2, "exit status 0, 1 or 2");
  Check(status == 0 || !message.empty(), "a message with status 1 or 2");
  Check(message.empty() || message.back() == '\n', "whole lines on standard error");
  for (std::size_t at = 0; at < message.size(); at = message.find('\n', at) + 1)
    Check(message.compare(at, 4, "qzc ") == 0 || message.compare(at, 5, "qzc: ") == 0,
          "each line on standard error names qzc");
  return 0;
}
