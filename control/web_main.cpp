// The program's entry in the web page: the page hands over the command line one
// argument at a time (the settings of its address as long options, then the file
// name), runs the program with it and gets the exit status when the program ends;
// after W it asks for the options that make the written packing again, for its link.
#include <emscripten.h>

#include <string>
#include <vector>

#include "control/options.h"
#include "control/program.h"

namespace {

std::vector<std::string> arguments;

}  // namespace

// Adds `argument` to the command line of the next povvesk_web_main.
extern "C" EMSCRIPTEN_KEEPALIVE void povvesk_web_argument(const char* argument) {
  arguments.emplace_back(argument);
}

// Runs the program with the command line given so far; returns its exit status.
extern "C" EMSCRIPTEN_KEEPALIVE int povvesk_web_main() {
  static char program[] = "povvesk";
  std::vector<char*> argv{program};
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The page shows its link in place of the again-line.
  povvesk::show_again_line(false);
  return povvesk::program_main(static_cast<int>(argv.size()) - 1, argv.data());
}

// The options that make the last pass's packing again, as "name=value" joined by
// '&' (names and values hold neither); empty before any pass. The page encodes them
// into its address.
extern "C" EMSCRIPTEN_KEEPALIVE const char* povvesk_web_again() {
  static std::string joined;
  joined.clear();
  for (const auto& [name, value] : povvesk::again_options()) {
    if (!joined.empty()) joined += '&';
    joined += name + '=' + value;
  }
  return joined.c_str();
}
