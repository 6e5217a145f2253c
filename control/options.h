// The command line: a GNU long option for each answer of the dialogue, the seed of
// the first pass and the run without a screen, around the one output file name; and
// the options that make a written packing again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/again.h"
#include "control/run_state.h"
#include "writer/formats.h"

namespace povvesk {

// What a command line asks for; the settings it names, each checked against its range.
struct run_options {
  std::optional<std::int16_t> raytracer_kind, constrain, num_textures, distMethod;
  std::optional<std::int32_t> num_circles;
  std::optional<double> zmax, min_radius, max_radius;
  std::optional<std::uint64_t> seed;                  // 0 to 65535, with pcg64 to 2^64 - 1
  std::optional<std::vector<std::uint32_t>> palette;  // the textures' colours, 0xrrggbb
  double grow_seconds = 0;                            // the replay of each placement
  bool batch = false;
  std::string file;  // the output file

  // A run without a screen's own options.
  std::optional<packing_format> format;  // --format; else the file's extension says
  std::optional<double> width, height, fill;
  std::optional<std::int32_t> tries;
  bool pcg64 = false;      // --generator pcg64
  bool stats = false;      // --stats: the packing's figures
  std::string stats_file;  // --stats=FILE: as JSON into FILE; empty: on standard error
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
void apply_options(const run_options& options, run_state& state);

// The usage line and every option with its range and default.
const char* help_text();

}  // namespace povvesk
