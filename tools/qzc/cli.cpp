#include "cli.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace qzc {

char* AppendDouble(char* out, double value) {
  return std::to_chars(out, out + kDoubleChars, value).ptr;
}

char* AppendInteger(char* out, std::int64_t value) {
  return std::to_chars(out, out + kDoubleChars, value).ptr;
}

std::string DoubleText(double value) {
  char text[kDoubleChars];
  return std::string(text, AppendDouble(text, value));
}

bool ParseDouble(std::string_view text, double* value) {
  // from_chars takes a leading '-' but not '+'; "+-1" stays an error.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  // Out-of-range exponents (1e999) are refused rather than read as infinity.
  return result.ec == std::errc() && result.ptr == end;
}

bool ParseUInt32(std::string_view text, std::uint32_t* value) {
  if (text.size() > 1 && text[0] == '+') text.remove_prefix(1);
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

bool ParseInt(std::string_view text, int* value) {
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, *value);
  return result.ec == std::errc() && result.ptr == end;
}

bool IsOption(std::string_view arg) {
  return arg == "-h" || (arg.size() > 2 && arg[0] == '-' && arg[1] == '-');
}

bool OptionValue(int argc, char** argv, int* i, std::string_view name, std::string_view* value,
                 bool* missing) {
  const std::string_view arg = argv[*i];
  if (arg.size() < 2 + name.size() || arg.substr(0, 2) != "--" || arg.substr(2, name.size()) != name)
    return false;
  const std::string_view rest = arg.substr(2 + name.size());
  if (rest.empty()) {
    *missing = *i + 1 >= argc;
    if (!*missing) *value = argv[++*i];
    return true;
  }
  if (rest[0] != '=') return false;
  *value = rest.substr(1);
  *missing = false;
  return true;
}

int Usage(std::string_view command, const std::string& message) {
  const std::string name = command.empty() ? "qzc" : "qzc " + std::string(command);
  std::fprintf(stderr, "%s: %s (see '%s --help')\n", name.c_str(), message.c_str(), name.c_str());
  return kExitUsage;
}

std::string Quoted(std::string_view text) {
  constexpr std::size_t kMax = 40;
  std::string out = "'";
  for (std::size_t k = 0; k < text.size() && k < kMax; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    out += (c < 0x20 || c == 0x7f) ? '?' : static_cast<char>(c);
  }
  if (text.size() > kMax) out += "...";
  return out + "'";
}

bool WriteOut(std::string_view command, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
    return true;
  std::fprintf(stderr, "qzc %.*s: cannot write the output: %s\n", static_cast<int>(command.size()),
               command.data(), std::strerror(errno));
  return false;
}

}  // namespace qzc
