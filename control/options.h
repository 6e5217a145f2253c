// The command line: a GNU long option for each answer of the dialogue, the seed of
// the first pass and the run without a screen, around the one output file name; and
// the options that make a written packing again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace povvesk {

// What a command line asks for; the settings it names, each checked against its range.
struct run_options {
  std::optional<std::int16_t> raytracer_kind, constrain, num_textures, distMethod;
  std::optional<std::int32_t> num_circles;
  std::optional<double> zmax, min_radius, max_radius;
  std::optional<std::uint16_t> seed;
  bool batch = false;
  std::string file;  // the output file
};

enum class command_kind {
  run,      // options holds what to run
  help,     // --help or -h: show help_text()
  version,  // --version
  usage,    // no file name, or more than one: the usage text, status 1
  wrong,    // a wrong option or value: `error` says which, status 2
};

// Reads the command line (getopt_long: `--name value` and `--name=value`, options
// before or after the file name, `--` ends them). For `wrong`, `error` is one line
// without its line end, naming the option, the value and its range.
command_kind parse_command_line(int argc, char** argv, run_options& options, std::string& error);

// Makes the options the settings' values (the dialogue's first values) and the seed
// the first pass's.
void apply_options(const run_options& options);

// The usage line and every option with its range and default.
const char* help_text();

// Notes the pass just placed: the settings it ran with, `asked` spheres asked for, and
// the seed its reseed used. Called once a pass's placement is done.
void note_pass(std::int32_t asked);

// The options that make the last pass's packing again, in this order, names without
// the dashes: seed, ray-tracer, bounds, depth, textures, spheres (the number asked
// for, so that a pass that gave up gives up the same way), min-radius, max-radius,
// distribution. Values as the command line reads them back to the same settings.
// Empty before any pass.
std::vector<std::pair<std::string, std::string>> again_options();

// The line said after the last pass is written (or fails to be) to `file`, without
// "povvesk: " and its line end: "vesk.inc: 812 spheres; again with: povvesk --batch
// --seed 4711 ... vesk.inc", with how it gave up in place of the count when it did,
// and the program as set_again_program named it.
std::string again_line(const std::string& file);

// The program the again-line names: `argv0` when it is a path (holds a slash), so that
// the line runs as printed from the same folder; else "povvesk".
void set_again_program(const char* argv0);

// `text` as one word of a shell command: as it is when that is safe, else in single
// quotes.
std::string shell_word(const std::string& text);

}  // namespace povvesk
