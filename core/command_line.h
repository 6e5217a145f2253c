// The command line's words for the settings, shared by the program's options and the
// library: each option's name and range as its error message says them, the check of
// a value against the range, and the command that makes a packing again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"

namespace povvesk {

// The options that carry a setting (and the seed), in the order of the again-line.
enum class setting_option {
  seed,
  ray_tracer,
  bounds_type,
  depth,
  textures,
  spheres,
  min_radius,
  max_radius,
  distribution,
  // A run without a screen's own, after the dialogue's settings.
  width,
  height,
  tries,
  fill,
};

// What a run without a screen chose beside the settings, for its again-line: the
// generator, the format when the file's name would not choose it, and whether the
// placement stopped at the fill target (rather than giving up).
struct run_choices {
  bool pcg64 = false;   // --generator pcg64
  std::string format;   // "csv", "xyz", "vtk" or "pov" when --format must say it; else empty
  bool filled = false;  // stopped at the fill target
};

// The largest seed of each generator.
inline constexpr std::uint64_t dos_seed_max = 65535;
inline constexpr std::uint64_t pcg64_seed_max = 18446744073709551615u;

// The ranges of the options that name no setting, as the error line says them.
inline constexpr const char* format_range = "the format is pov, csv, xyz or vtk";
inline constexpr const char* generator_range = "the generator is dos or pcg64";
inline constexpr const char* pcg64_seed_range =
    "the seed is 0 to 18446744073709551615 with --generator pcg64";

// "--bounds".
std::string option_name(setting_option o);

// What the option takes, as the error line says it: "the type of bounds is 1, 2 or 3".
// The number of spheres goes to 10000000 with --batch (`batch`), to 5000 without. The
// largest radius's range names the smallest radius, `min_radius`.
std::string option_range(setting_option o, bool batch, double min_radius = 0.01);

// Whether `value` lies in the option's range (as above).
bool in_option_range(setting_option o, double value, bool batch, double min_radius = 0.01);

// "--bounds 5: the type of bounds is 1, 2 or 3": the option, its value as given and its
// range, with `what` between them when it says more ("not a whole number").
std::string value_error(setting_option o, const std::string& value, bool batch,
                        double min_radius = 0.01, const std::string& what = "");

// The first message of the settings out of range, in the order of the options;
// nothing when every setting is in range. The region's size, bailout_max and the fill
// target are looked at last, for a run without a screen (`batch`) only.
std::optional<std::string> settings_error(const settings& s, bool batch);

// `text` as one word of a shell command: as it is when that is safe, else in single
// quotes.
std::string shell_word(const std::string& text);

// The shortest text that strtod reads back to the same double: a whole number in
// plain digits (400, not 4e+02), else %g with the fewest significant digits that do it.
std::string real_text(double value);

// The options that make a pass again, names without the dashes, in the order of
// setting_option: its seed, the settings it ran with and `asked`, the spheres asked for
// (so that a pass that gave up gives up the same way). Values as the command line
// reads them back to the same settings. After them, each choice of a run without a
// screen that differs from the dialogue's (the region's width and height, the tries, the
// fill target, the generator, the format), so that a pass with none gets the same line;
// then the palette, when the file took it.
std::vector<std::pair<std::string, std::string>> again_options(std::uint64_t seed,
                                                               const settings& used,
                                                               std::int32_t asked,
                                                               const run_choices& choices = {});

// "povvesk --batch --seed 4711 ... vesk.inc": the command that writes the same file,
// `program` naming the program ("-" as the file is standard output).
std::string again_command(const std::string& file, std::uint64_t seed, const settings& used,
                          std::int32_t asked, const std::string& program = "povvesk",
                          const run_choices& choices = {});

// The line said after a pass is written (or fails to be) to `file`, without "povvesk: "
// and its line end: "vesk.inc: 812 spheres; again with: povvesk --batch --seed 4711 ...
// vesk.inc", with how it gave up in place of the count when it did (used.num_circles
// below `asked`), or the fill reached when it stopped there.
std::string again_line(const std::string& file, std::uint64_t seed, const settings& used,
                       std::int32_t asked, const std::string& program = "povvesk",
                       const run_choices& choices = {});

// The colours of --palette: "#rrggbb" each (hexadecimal digits in either case),
// separated by commas, as 0xrrggbb in `colours`. False, with `error` the command
// line's one line without "povvesk: ", when a colour is not of that form.
bool read_palette(const std::string& text, std::vector<std::uint32_t>& colours, std::string& error);

// The palette as --palette takes it: "#ff8000,#0000ff".
std::string palette_text(const std::vector<std::uint32_t>& colours);

// The error line for a palette of `colours` colours given for `textures` textures;
// nothing when the counts agree (or the palette is empty). A colour above #ffffff is
// said too.
std::optional<std::string> palette_error(const std::vector<std::uint32_t>& colours, int textures);

}  // namespace povvesk
