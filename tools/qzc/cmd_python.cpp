// qzc map, qzc report and qzc exposure --fits: FITS files and the report page are written by the
// Python module (healpy, matplotlib), so these run its command line, python3 -m
// qzcoordinates._cli, as a child process (qzc exposure computes its map itself and hands the
// values over in a temporary file of float64): the interpreter and the package's directories are
// those recorded when the build was configured, the arguments go through as an argv (no shell),
// and the child's exit status is the command's.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli.h"
#include "commands.h"

extern char** environ;

namespace qzc {
namespace {

constexpr const char* kMapHelp =
    "usage: qzc map --showers FILE --zenith-max DEG --out PREFIX [--uptime FILE] [--nside N]\n"
    "               [--radius DEG] [--frame icrs|of-date] [--coord C|G] [--nest] [--quiet]\n"
    "\n"
    "HEALPix maps of a showers CSV (the output of qzc showers: its ra_deg, dec_deg or\n"
    "gal_l_deg, gal_b_deg columns): PREFIX.fits holds the columns COUNTS, EXPOSURE (relative;\n"
    "Sommers', or of the uptime file as qzc exposure reads it) and SIGNIFICANCE (Li & Ma 1983\n"
    "eq. 17 on a disc of --radius DEG, default 20, against the rest of the sky), with ORDERING\n"
    "(RING, or NESTED with --nest), NSIDE (default 16), COORDSYS (C: equatorial, the default;\n"
    "G: galactic) and the units in the header; PREFIX.png the significance map. Without\n"
    "--uptime the ICRS exposure is at the epochs of the showers' span of gps (their column).\n";

constexpr const char* kReportHelp =
    "usage: qzc report --showers FILE --zenith-max DEG --out PAGE.html [--uptime FILE]\n"
    "                  [--nside N] [--radius DEG] [--frame icrs|of-date] [--quiet]\n"
    "\n"
    "One self-contained HTML page of a run from a CSV of showers (columns gps, u, v, and x, y\n"
    "where given; the input of qzc showers): rate against time, zenith and azimuth against the\n"
    "acceptance, the sky maps of counts, exposure and significance, the first and second\n"
    "harmonics in right ascension with their P-values, the dipole with its uncertainty, the\n"
    "leap-second and IERS tables in use and the versions. Figures are embedded (PNG data).\n";

constexpr const char* kPythonNote =
    "\n"
    "It runs the Python module's command line (python3 -m qzcoordinates._cli) with the\n"
    "interpreter and package found when qzc was built; without them, or without healpy and\n"
    "matplotlib, it says so on one line and exits with status 2. The tables given with\n"
    "--leap-seconds and --eop (before the command) are checked here and handed on to the\n"
    "module as QZC_LEAP_SECONDS and QZC_EOP. When standard error is a terminal (and without\n"
    "--quiet) the exposure of an uptime shows its progress where tqdm is installed, and the\n"
    "run ends with one summary line: rows in, out, bad, time, rate. Exit status 0, or 2 for\n"
    "wrong usage or an unreadable input.\n";

bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  return false;
}

// Runs python3 -m qzcoordinates._cli COMMAND ARGS...; the exit status.
int RunPythonCli(const char* command, const std::vector<std::string>& arguments) {
  const std::string name = std::string("qzc ") + command;
#if !defined(QZC_PYTHON_EXECUTABLE) || !defined(QZC_PYTHON_PATH)
  (void)arguments;
  std::fprintf(stderr,
               "%s: needs the Python module qzcoordinates, which this build of qzc was "
               "configured without\n",
               name.c_str());
  return kExitUsage;
#else
  const char* const kPython = QZC_PYTHON_EXECUTABLE;
  const char* const kPythonPath = QZC_PYTHON_PATH;
  std::vector<std::string> args{kPython, "-m", "qzcoordinates._cli", command};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> childArgv;
  for (std::string& a : args) childArgv.push_back(a.data());
  childArgv.push_back(nullptr);

  // The environment, with the package's directories ahead of any PYTHONPATH, and the tables
  // qzc was given (--leap-seconds, --eop) named to the module as its own variables would.
  const std::string& leap = LeapSecondsOption();
  const std::string& eop = EOPOption();
  const auto named = [](const char* entry, const char* variable) {
    const std::size_t n = std::strlen(variable);
    return std::strncmp(entry, variable, n) == 0 && entry[n] == '=';
  };
  std::vector<std::string> env;
  std::string path = std::string("PYTHONPATH=") + kPythonPath;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (named(*e, "PYTHONPATH")) {
      if ((*e)[11] != '\0') path += std::string(":") + (*e + 11);
    } else if (!(named(*e, "QZC_LEAP_SECONDS") && !leap.empty()) &&
               !(named(*e, "QZC_EOP") && !eop.empty())) {
      env.emplace_back(*e);
    }
  }
  env.push_back(path);
  if (!leap.empty()) env.push_back("QZC_LEAP_SECONDS=" + leap);
  if (!eop.empty()) env.push_back("QZC_EOP=" + eop);
  std::vector<char*> childEnv;
  for (std::string& e : env) childEnv.push_back(e.data());
  childEnv.push_back(nullptr);

  std::fflush(stdout);
  std::fflush(stderr);
  pid_t child = 0;
  const int error =
      posix_spawn(&child, kPython, nullptr, nullptr, childArgv.data(), childEnv.data());
  if (error != 0) {
    std::fprintf(stderr, "%s: cannot run %s: %s\n", name.c_str(), kPython, std::strerror(error));
    return kExitUsage;
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::fprintf(stderr, "%s: lost the Python process: %s\n", name.c_str(), std::strerror(errno));
      return kExitUsage;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? kExitOk : kExitUsage;
  std::fprintf(stderr, "%s: the Python process ended abnormally\n", name.c_str());
  return kExitUsage;
#endif
}

// The command's help, or the command carried out by the Python module.
int HelpOrRun(const char* command, const char* help, int argc, char** argv) {
  if (!AsksForHelp(argc, argv)) {
    // The tables qzc was given are checked here, so that a refused one is qzc's one line.
    if (SetUpLeapSeconds(command) != kArgsRead) return kExitUsage;
    if (!EOPOption().empty() && SetUpEarthOrientation(command) != kArgsRead) return kExitUsage;
    return RunPythonCli(command, std::vector<std::string>(argv + 1, argv + argc));
  }
  std::fputs(help, stdout);
  std::fputs(kPythonNote, stdout);
  return kExitOk;
}

}  // namespace

int WriteHealpixFits(const char* command, const std::vector<double>& values, const char* unit,
                     double zenithMaxDeg, std::string_view path) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/qzc-map-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    std::fprintf(stderr, "qzc %s: cannot make a temporary file: %s\n", command,
                 std::strerror(errno));
    return kExitUsage;
  }
  std::FILE* out = fdopen(fd, "wb");
  const bool written =
      out != nullptr &&
      std::fwrite(values.data(), sizeof(double), values.size(), out) == values.size() &&
      std::fclose(out) == 0;
  if (out == nullptr) close(fd);
  int status = kExitUsage;
  if (!written) {
    std::fprintf(stderr, "qzc %s: cannot write the temporary file %s\n", command, name.c_str());
  } else {
    char zenith[32];
    std::snprintf(zenith, sizeof zenith, "%.17g", zenithMaxDeg);
    status = RunPythonCli(command, {"--values", name, "--fits", std::string(path), "--unit", unit,
                                    "--zenith-max", zenith});
  }
  unlink(name.c_str());
  return status;
}

int MapCommand(int argc, char** argv) { return HelpOrRun("map", kMapHelp, argc, argv); }

int ReportCommand(int argc, char** argv) { return HelpOrRun("report", kReportHelp, argc, argv); }

}  // namespace qzc
