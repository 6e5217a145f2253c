// The built program's entry from outside: its command line, answered before any
// screen opens or, with no screen to open here, with the graphics error; and an
// existing output file changed under the program before the write key.
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "tests/files.h"
#include "tests/tmux_harness.h"

namespace povvesk {
namespace {

namespace fs = std::filesystem;
using pty::binary;
using testing::read_file;
using testing::run_result;

const std::string usage = "\nPOV Vesk\n  Usage: POVVESK <outfile>\n";
const std::string no_graphics =
    "Graphics error: Graphics hardware not detected\nPress any key to halt.\n";

// The program started with a command line, in a folder of its own, with no desktop and
// standard input and output no terminals: no screen can be detected, and the wait for
// a key ends at once since no key can come.
struct command_line {
  const char* name;
  std::vector<std::string> args;
  int status;
  // Standard output: these pieces in order, the first at its start and the last at its
  // end; a single piece is all of it.
  std::vector<std::string> out;
  std::string err = "";
  const char* made = nullptr;  // the one file the run leaves in the folder; none else
  bool existed = false;        // `made` was there before: its content and mode are kept
  bool written = false;        // `made` holds an include file (a run with --batch)
  int lines = 0;               // or, when above 0, a file of that many lines
};

void PrintTo(const command_line& c, std::ostream* os) {
  *os << c.name;
}

bool holds_in_order(const std::string& text, const std::vector<std::string>& pieces) {
  if (pieces.size() == 1) return text == pieces[0];
  if (pieces.empty() || !text.starts_with(pieces.front()) || !text.ends_with(pieces.back())) {
    return false;
  }
  std::size_t at = pieces.front().size();
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    at = text.find(pieces[i], at);
    if (at == std::string::npos) return false;
    at += pieces[i].size();
  }
  return at + pieces.back().size() <= text.size();
}

class CommandLine : public ::testing::TestWithParam<command_line> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/povvesk-entry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_P(CommandLine, AnswersAndTouchesNoOtherFile) {
  const command_line& c = GetParam();
  const std::string old = "#declare Mine = sphere { <0, 0, 0> 1 }\n";
  if (c.existed) {
    std::ofstream(dir_ / c.made) << old;
    ASSERT_EQ(chmod((dir_ / c.made).c_str(), 0640), 0);
  }
  std::vector<std::string> argv = {binary};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  const run_result r = testing::run(
      {.argv = argv, .env = testing::environment({"DISPLAY=", "WAYLAND_DISPLAY="}), .cwd = dir_},
      pty::wait_limit);
  EXPECT_EQ(r.status, c.status);
  EXPECT_TRUE(holds_in_order(r.out, c.out)) << r.out;
  EXPECT_EQ(r.err, c.err);

  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
  if (c.made == nullptr) {
    EXPECT_TRUE(left.empty()) << "a file was made: " << left.front();
    return;
  }
  EXPECT_EQ(left, std::vector<std::string>{c.made});
  if (c.lines > 0) {
    const std::string text = read_file(dir_ / c.made);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines) << text;
  } else if (c.written) {
    EXPECT_TRUE(read_file(dir_ / c.made).starts_with("//  File generated with POV-Vesk"));
  } else if (c.existed) {
    EXPECT_EQ(read_file(dir_ / c.made), old);
    struct stat st {};
    ASSERT_EQ(stat((dir_ / c.made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  } else {
    EXPECT_EQ(read_file(dir_ / c.made), "");
  }
}

const std::vector<std::string> help = {usage + "\n", "include file for the POV-Ray ray tracer",
                                       "man build-run/povvesk.1 (or the povvesk.1 beside this "
                                       "program).\n"};

// A wrong command line: nothing on standard output, this one line on standard error,
// status 2 and no file.
command_line wrong(const char* name, std::vector<std::string> args, const std::string& line) {
  return {name, std::move(args), 2, {""}, "povvesk: " + line + "\n"};
}

// A run with --batch that writes `file`; `again` is what its line says after the name.
command_line batch(const char* name, std::vector<std::string> args, const char* file,
                   const std::string& again) {
  return {name, std::move(args), 0,   {""}, "povvesk: " + std::string(file) + ": " + again + "\n",
          file, false,           true};
}

// The same, for a run that ends with `status` and writes a file of `lines` lines.
command_line batch_file(const char* name, std::vector<std::string> args, const char* file,
                        const std::string& again, int status, int lines) {
  command_line c = batch(name, std::move(args), file, again);
  c.status = status;
  c.written = false;
  c.lines = lines;
  return c;
}

// The again-line's settings of the dialogue, at their defaults, after the seed.
const std::string default_settings =
    " --ray-tracer 1 --bounds 1 --depth 0 --textures 1 --spheres 1 --min-radius 0.01 "
    "--max-radius 75 --distribution 1";
const std::string only_batch =
    ": only with --batch (the dialogue's region and file are the "
    "screen's)";

const std::string bounds_range = "the type of bounds is 1, 2 or 3";
const std::string spheres_range =
    "the number of spheres is 1 to 5000 (up to 10000000 with --batch)";
const std::string palette_range =
    "the palette is a colour #rrggbb for each texture, separated by commas";

INSTANTIATE_TEST_SUITE_P(
    Program, CommandLine,
    ::testing::Values(
        command_line{"NoArgument", {}, 1, {usage}},
        command_line{"TwoArguments", {"a.inc", "b.inc"}, 1, {usage}},
        command_line{"OptionsButNoName", {"--bounds", "2"}, 1, {usage}},
        command_line{"NamesAroundOptions", {"a.inc", "--bounds", "2", "b.inc"}, 1, {usage}},
        command_line{"DoubleDash", {"--"}, 1, {usage}},
        // "-" is standard output, here a pipe: the run goes on to look for a screen.
        command_line{"Dash", {"-"}, 1, {""}, no_graphics},
        command_line{"Help", {"--help"}, 0, help}, command_line{"ShortHelp", {"-h"}, 0, help},
        // --help answers wherever it stands, and touches no file.
        command_line{"HelpAndAFile", {"vesk.inc", "--help"}, 0, help},
        command_line{"Version", {"--version"}, 0, {"povvesk 2.0\n"}},

        wrong("UnknownOption", {"-x", "a.inc"}, "-x: unknown option (povvesk --help lists them)"),
        wrong("TwoShortOptionsInOne", {"-vh", "a.inc"},
              "-v: unknown option (povvesk --help lists them)"),
        wrong("UnknownLongOption", {"--out=vesk.inc"},
              "--out: unknown option (povvesk --help lists them)"),
        wrong("LongerThanHelp", {"--helpme"},
              "--helpme: unknown option (povvesk --help lists them)"),
        wrong("Ambiguous", {"--d", "3", "a.inc"},
              "--d: ambiguous option (povvesk --help lists them)"),
        wrong("ValueToAFlag", {"--batch=yes", "a.inc"}, "--batch=yes: --batch takes no value"),
        wrong("MissingValue", {"a.inc", "--bounds"}, "--bounds: needs a value; " + bounds_range),
        wrong("EmptyValue", {"--bounds=", "a.inc"}, "--bounds '': not a number; " + bounds_range),

        // Each option just past its ends (the ends themselves are taken below).
        wrong("RayTracer0", {"--ray-tracer", "0", "a.inc"},
              "--ray-tracer 0: the ray tracer is 1 (POV-Ray 2.0) or 2 (POV-Ray 1.0)"),
        wrong("RayTracer3", {"--ray-tracer=3", "a.inc"},
              "--ray-tracer 3: the ray tracer is 1 (POV-Ray 2.0) or 2 (POV-Ray 1.0)"),
        wrong("Bounds0", {"--bounds", "0", "a.inc"}, "--bounds 0: " + bounds_range),
        wrong("Bounds5", {"--bounds", "5", "a.inc"}, "--bounds 5: " + bounds_range),
        wrong("DepthBelow0", {"--depth", "-0.001", "a.inc"},
              "--depth -0.001: the depth is a number of 0 or more"),
        wrong("Textures0", {"--textures", "0", "a.inc"},
              "--textures 0: the number of textures is 1 to 32767"),
        wrong("Textures32768", {"--textures", "32768", "a.inc"},
              "--textures 32768: the number of textures is 1 to 32767"),
        wrong("Spheres0", {"--spheres", "0", "a.inc"}, "--spheres 0: " + spheres_range),
        // Past 5000 only without a screen, which the line says.
        wrong("Spheres5001", {"--spheres", "5001", "a.inc"}, "--spheres 5001: " + spheres_range),
        wrong("BatchSpheres10000001", {"--spheres", "10000001", "--batch", "a.inc"},
              "--spheres 10000001: the number of spheres is 1 to 10000000 with --batch"),
        wrong("MinRadiusBelow", {"--min-radius", "0.0099", "a.inc"},
              "--min-radius 0.0099: the smallest radius is 0.01 to 10"),
        wrong("MinRadiusAbove", {"--min-radius", "10.001", "a.inc"},
              "--min-radius 10.001: the smallest radius is 0.01 to 10"),
        wrong("MaxRadiusAbove", {"--max-radius", "75.5", "a.inc"},
              "--max-radius 75.5: the largest radius is from the smallest radius (0.01) to 75"),
        // Below the smallest radius given, whichever comes first.
        wrong("MaxRadiusBelowMin", {"--max-radius", "4", "a.inc", "--min-radius", "5"},
              "--max-radius 4: the largest radius is from the smallest radius (5) to 75"),
        wrong("Distribution0", {"--distribution", "0", "a.inc"},
              "--distribution 0: the distribution is 1, 2 or 3"),
        wrong("Distribution4", {"--distribution", "4", "a.inc"},
              "--distribution 4: the distribution is 1, 2 or 3"),
        wrong("SeedBelow0", {"--seed", "-1", "a.inc"}, "--seed -1: the seed is 0 to 65535"),
        wrong("Seed65536", {"--seed", "65536", "a.inc"}, "--seed 65536: the seed is 0 to 65535"),
        wrong("SeedPastEveryNumber", {"--seed", "99999999999999999999", "a.inc"},
              "--seed 99999999999999999999: the seed is 0 to 65535"),

        // Malformed numbers: the whole value must be one, in decimal; a whole number
        // takes no fraction or exponent, blanks are no part of a number.
        wrong("NotANumber", {"--bounds=x", "a.inc"}, "--bounds x: not a number; " + bounds_range),
        wrong("TextAfterTheNumber", {"--bounds", "2x", "a.inc"},
              "--bounds 2x: not a number; " + bounds_range),
        wrong("ExponentAtAWholeNumber", {"--spheres", "1e3", "a.inc"},
              "--spheres 1e3: not a whole number; " + spheres_range),
        wrong("FractionAtAWholeNumber", {"--spheres", "2.5", "a.inc"},
              "--spheres 2.5: not a whole number; " + spheres_range),
        wrong("BlankBefore", {"--spheres", " 5", "a.inc"},
              "--spheres ' 5': not a number; " + spheres_range),
        wrong("BlankAfter", {"--depth", "5 ", "a.inc"},
              "--depth '5 ': not a number; the depth is a number of 0 or more"),
        wrong("Hexadecimal", {"--depth", "0x10", "a.inc"},
              "--depth 0x10: not a number; the depth is a number of 0 or more"),
        wrong("Infinite", {"--depth", "inf", "a.inc"},
              "--depth inf: not a number; the depth is a number of 0 or more"),
        wrong("PastTheLargestDouble", {"--depth", "1e999", "a.inc"},
              "--depth 1e999: not a number; the depth is a number of 0 or more"),
        wrong("NotANumberAtAll", {"--depth", "nan", "a.inc"},
              "--depth nan: not a number; the depth is a number of 0 or more"),
        // The palette: "#rrggbb" each, as many as the textures (counted once every
        // option is read).
        wrong("PaletteShortColour", {"--palette", "#ff8000,#00", "a.inc"},
              "--palette '#ff8000,#00': '#00' is not #rrggbb; " + palette_range),
        wrong("PaletteNoHash", {"--palette=ff8000", "a.inc"},
              "--palette ff8000: ff8000 is not #rrggbb; " + palette_range),
        wrong("PaletteNotHexadecimal", {"--palette", "#ff80g0", "a.inc"},
              "--palette '#ff80g0': '#ff80g0' is not #rrggbb; " + palette_range),
        wrong("PaletteEmptyColour", {"--textures", "2", "--palette", "#ff8000,", "a.inc"},
              "--palette '#ff8000,': a colour is missing; " + palette_range),
        wrong("PaletteTooFew", {"--palette", "#ff8000", "--textures", "3", "a.inc"},
              "--palette '#ff8000': 1 colour for 3 textures; " + palette_range + " (--textures)"),
        wrong("PaletteTooMany", {"--palette", "#ff8000,#FFFFFF", "a.inc"},
              "--palette '#ff8000,#ffffff': 2 colours for 1 texture; " + palette_range +
                  " (--textures)"),
        // The replay of the growth: a number of seconds, shown on a screen only.
        wrong("GrowBelow0", {"--grow", "-1", "a.inc"},
              "--grow -1: the replay of the growth takes 0 to 3600 seconds"),
        wrong("GrowAbove", {"--grow=3601", "a.inc"},
              "--grow 3601: the replay of the growth takes 0 to 3600 seconds"),
        wrong("GrowNotANumber", {"--grow", "5s", "a.inc"},
              "--grow 5s: not a number; the replay of the growth takes 0 to 3600 seconds"),
        wrong("GrowWithBatch", {"--grow", "5", "a.inc", "--batch"},
              "--grow 5: the replay of the growth is shown on the screen; --batch has none"),
        wrong("GrowNoneWithBatch", {"--batch", "--grow=0", "a.inc"},
              "--grow 0: the replay of the growth is shown on the screen; --batch has none"),
        // A wrong value leaves an existing file as it was.
        command_line{"WrongValueKeepsAnExistingFile",
                     {"--bounds", "9", "mine.inc"},
                     2,
                     {""},
                     "povvesk: --bounds 9: " + bounds_range + "\n",
                     "mine.inc",
                     true},

        // Every option at its ends, both forms, options before and after the name; the
        // line after the run gives them all back (1e3 as 1000).
        batch("LowEnds",
              {"--batch", "--seed",       "0",    "--ray-tracer", "1",    "--bounds",
               "1",       "--depth",      "0",    "--textures",   "1",    "--spheres",
               "1",       "--min-radius", "0.01", "--max-radius", "0.01", "--distribution",
               "1",       "low.inc"},
              "low.inc",
              "1 sphere; again with: " + binary +
                  " --batch --seed 0 --ray-tracer 1 --bounds 1 --depth 0 "
                  "--textures 1 --spheres 1 --min-radius 0.01 --max-radius 0.01 --distribution 1 "
                  "low.inc"),
        batch("HighEnds",
              {"high.inc", "--batch", "--seed=65535", "--ray-tracer=2", "--bounds=3", "--depth=1e3",
               "--textures=32767", "--spheres=3", "--min-radius=10", "--max-radius=75",
               "--distribution=3"},
              "high.inc",
              "3 spheres; again with: " + binary +
                  " --batch --seed 65535 --ray-tracer 2 --bounds 3 "
                  "--depth 1000 --textures 32767 --spheres 3 --min-radius 10 --max-radius 75 "
                  "--distribution 3 high.inc"),
        // The palette goes into the line, quoted for the shell.
        batch("PaletteInTheLine",
              {"--batch", "--seed", "3", "--spheres", "2", "--textures", "2", "--palette",
               "#FF8000,#0000ff", "p.inc"},
              "p.inc",
              "2 spheres; again with: " + binary +
                  " --batch --seed 3 --ray-tracer 1 --bounds 1 --depth 0 "
                  "--textures 2 --spheres 2 --min-radius 0.01 --max-radius 75 --distribution 1 "
                  "--palette '#ff8000,#0000ff' p.inc"),
        // With the batch run's own choices, the palette after them.
        batch("PaletteAfterTheBatchChoices",
              {"--batch", "--generator", "pcg64", "--seed", "18446744073709551615", "--width",
               "300", "--spheres", "2", "--textures", "2", "--palette", "#FF8000,#0000ff", "p.inc"},
              "p.inc",
              "2 spheres; again with: " + binary +
                  " --batch --seed 18446744073709551615 --ray-tracer 1 --bounds 1 --depth 0 "
                  "--textures 2 --spheres 2 --min-radius 0.01 --max-radius 75 --distribution 1 "
                  "--width 300 --generator pcg64 --palette '#ff8000,#0000ff' p.inc"),
        // After "--" a name may start with a dash; the line names it so that no option
        // is read from it.
        batch("DashNameAfterDoubleDash",
              {"--batch", "--seed", "7", "--spheres", "2", "--", "-x.inc"}, "-x.inc",
              "2 spheres; again with: " + binary +
                  " --batch --seed 7 --ray-tracer 1 --bounds 1 --depth 0 "
                  "--textures 1 --spheres 2 --min-radius 0.01 --max-radius 75 --distribution 1 "
                  "./-x.inc"),
        // Ten million are taken with --batch: the run gets as far as the file.
        command_line{"BatchTakesTenMillion",
                     {"--batch", "--spheres", "10000000", "no-such-dir/a.inc"},
                     1,
                     {""},
                     "## Error!  Can't open no-such-dir/a.inc ... aborting\n"
                     "povvesk: no-such-dir/a.inc: No such file or directory\n"},
        // A folder is no file to write; with --batch the message is on standard error,
        // where standard output may be the packing.
        command_line{"BatchIntoAFolder",
                     {"--batch", "--spheres", "1", "."},
                     1,
                     {""},
                     "## Error!  Can't open . ... aborting\npovvesk: .: Is a directory\n"},
        // A file that cannot be written: the message, the reason, and the line that
        // makes the packing again.
        command_line{
            "BatchCannotWrite",
            {"--batch", "--seed", "1", "--spheres", "1", "/dev/full"},
            1,
            {""},
            "## Error!  Can't write /dev/full ... aborting\n"
            "povvesk: /dev/full: No space left on device\npovvesk: /dev/full: 1 sphere; "
            "again with: " +
                binary +
                " --batch --seed 1 --ray-tracer 1 --bounds 1 --depth 0 "
                "--textures 1 --spheres 1 --min-radius 0.01 --max-radius 75 --distribution 1 "
                "/dev/full\n"},

        // A run without a screen's own options, just past their ends.
        wrong("FormatVtp", {"--batch", "--format", "vtp", "a.inc"},
              "--format vtp: the format is pov, csv, xyz or vtk"),
        wrong("Width0", {"--batch", "--width", "0", "a.inc"},
              "--width 0: the width is a number above 0, up to 1000000000"),
        wrong("WidthPast", {"--batch", "--width=1000000000.5", "a.inc"},
              "--width 1000000000.5: the width is a number above 0, up to 1000000000"),
        wrong("HeightNegative", {"--batch", "--height", "-1", "a.inc"},
              "--height -1: the height is a number above 0, up to 1000000000"),
        wrong("HeightPast", {"--batch", "--height", "1e10", "a.inc"},
              "--height 1e10: the height is a number above 0, up to 1000000000"),
        wrong("Tries0", {"--batch", "--tries", "0", "a.inc"},
              "--tries 0: the number of tries is 1 to 100000000"),
        wrong("TriesPast", {"--batch", "--tries", "100000001", "a.inc"},
              "--tries 100000001: the number of tries is 1 to 100000000"),
        wrong("TriesFraction", {"--batch", "--tries", "1.5", "a.inc"},
              "--tries 1.5: not a whole number; the number of tries is 1 to 100000000"),
        wrong("Fill0", {"--batch", "--fill", "0", "a.inc"},
              "--fill 0: the fill target is a number above 0 and below 1"),
        wrong("Fill1", {"--batch", "--fill", "1", "a.inc"},
              "--fill 1: the fill target is a number above 0 and below 1"),
        wrong("GeneratorUnknown", {"--batch", "--generator", "mt19937", "a.inc"},
              "--generator mt19937: the generator is dos or pcg64"),
        wrong("DosSeedPast", {"--batch", "--generator", "dos", "--seed", "65536", "a.inc"},
              "--seed 65536: the seed is 0 to 65535"),
        // The seed's range is the generator's, whichever comes first.
        wrong("Pcg64SeedPast",
              {"--batch", "--seed", "18446744073709551616", "--generator", "pcg64", "a.inc"},
              "--seed 18446744073709551616: the seed is 0 to 18446744073709551615 with "
              "--generator pcg64"),
        wrong("Pcg64SeedNegative", {"--batch", "--generator=pcg64", "--seed", "-1", "a.inc"},
              "--seed -1: the seed is 0 to 18446744073709551615 with --generator pcg64"),
        wrong("StatsWithoutAName", {"--batch", "--stats=", "a.inc"},
              "--stats=: needs a file name (or --stats alone, for standard error)"),
        wrong("FillWithoutBatch", {"--fill", "0.3", "a.inc"}, "--fill 0.3" + only_batch),
        wrong("StatsWithoutBatch", {"a.inc", "--stats"}, "--stats" + only_batch),
        // At their ends, the line giving back those that differ from the dialogue's.
        batch("NewLowEnds",
              {"--batch", "--seed", "0", "--width", "0.001", "--height", "0.001", "--tries", "1",
               "--fill", "1e-9", "--generator", "dos", "--spheres", "1", "--format", "pov",
               "low.csv"},
              "low.csv",
              "1 sphere; again with: " + binary + " --batch --seed 0" + default_settings +
                  " --width 0.001 --height 0.001 --tries 1 --fill 1e-09 --format pov low.csv"),
        batch_file("NewHighEnds",
                   {"high.xyz", "--batch", "--seed=18446744073709551615", "--generator=pcg64",
                    "--width=1e9", "--height=1e9", "--tries=100000000", "--fill=0.999999",
                    "--spheres=1", "--format=xyz"},
                   "high.xyz",
                   "1 sphere; again with: " + binary + " --batch --seed 18446744073709551615" +
                       default_settings +
                       " --width 1000000000 --height 1000000000 --tries 100000000 --fill 0.999999 "
                       "--generator pcg64 high.xyz",
                   0, 3),
        // A sphere that finds no room: status 3, the file with the one placed before it.
        batch_file("GiveUpIsStatus3",
                   {"--batch", "--seed", "5", "--tries", "1", "--spheres", "2", "--bounds", "2",
                    "t.csv"},
                   "t.csv",
                   "1 of 2 spheres: no room for the 2nd after 1 try; again with: " + binary +
                       " --batch --seed 5 --ray-tracer 1 --bounds 2 --depth 0 --textures 1 "
                       "--spheres 2 --min-radius 0.01 --max-radius 75 --distribution 1 --tries 1 "
                       "t.csv",
                   3, 2),
        // The figures' file is checked before the placement: nothing is written.
        command_line{"StatsFileCannotBeOpened",
                     {"--batch", "--stats=no-such-dir/s.json", "a.csv"},
                     1,
                     {""},
                     "## Error!  Can't open no-such-dir/s.json ... aborting\n"
                     "povvesk: no-such-dir/s.json: No such file or directory\n"},
        command_line{"UnopenablePath",
                     {"no-such-dir/scene.inc"},
                     1,
                     {"## Error!  Can't open no-such-dir/scene.inc ... aborting\n"},
                     "povvesk: no-such-dir/scene.inc: No such file or directory\n"},
        // A name: the file is made before the screen is looked for, and removed again
        // when there is none, so that make does not take it as made.
        command_line{"NoScreen", {"scene.inc"}, 1, {""}, no_graphics},
        command_line{"Spheres5000", {"--spheres", "5000", "scene.inc"}, 1, {""}, no_graphics},
        command_line{"DashNameAfterDotSlash", {"./-vesk.inc"}, 1, {""}, no_graphics},
        command_line{
            "NoScreenKeepsAnExistingFile", {"mine.inc"}, 1, {""}, no_graphics, "mine.inc", true}),
    [](const auto& p) { return std::string(p.param.name); });

// "-" with standard output the terminal that would be the screen: one line, status 2,
// and nothing touched.
class DashOnTheScreen : public pty::terminal_run {};

TEST_F(DashOnTheScreen, IsAOneLineError) {
  start({"-"});
  ASSERT_EQ(status(), 2);
  EXPECT_EQ(read_file(dir_ / "stderr"),
            "povvesk: -: standard output is the terminal the screen is drawn on; name a file, or "
            "send it into a pipe\n");
  EXPECT_FALSE(fs::exists(dir_ / "-"));
}

// The file changed under the program while the dialogue is open: W writes to the name
// on the command line as it is then, or says that it can't and why, with the user's
// file as it was and the command that makes the packing again.
struct changed_file {
  const char* name;
  // Changes the folder; false when this system does not let it be done.
  std::function<bool(const fs::path& dir)> change;
  int status;
  const char* reason;  // nullptr: the packing is at the name afterwards; else why not
  std::function<void(const fs::path& dir)> undo = nullptr;  // what `change` did, undone
};

void PrintTo(const changed_file& c, std::ostream* os) {
  *os << c.name;
}

class ChangedFile : public pty::terminal_run, public ::testing::WithParamInterface<changed_file> {};

TEST_P(ChangedFile, WriteGoesToTheNameAsItIsThen) {
  const changed_file& c = GetParam();
  const std::string mine = "#declare Mine = sphere { <0, 0, 0> 1 }\n";
  fs::create_directory(dir_ / "sub");
  const fs::path name = dir_ / "sub" / "scene.inc";
  std::ofstream(name) << mine;
  start({name.string()});
  dialogue(std::vector<std::string>(8, ""));
  ASSERT_TRUE(wait_for_choice()) << shown_;
  if (!c.change(dir_)) {
    keys({"Q"});
    GTEST_SKIP() << "this system does not let the test make the change";
  }
  // Undone however the test ends, so that the folder can be removed.
  const std::unique_ptr<const fs::path, std::function<void(const fs::path*)>> undo(
      &dir_, [&c](const fs::path* d) {
        if (c.undo) c.undo(*d);
      });
  keys({"W"});
  ASSERT_EQ(status(), c.status);
  expect_terminal_restored();
  const std::string again = "povvesk: " + name.string() + ": 200 spheres; again with: " + binary +
                            " --batch --seed 18439 "
                            "--ray-tracer 1 --bounds 1 --depth 0 --textures 1 --spheres 200 "
                            "--min-radius 0.01 --max-radius 75 --distribution 1 " +
                            name.string() + "\n";
  if (c.reason == nullptr) {
    EXPECT_TRUE(read_file(name).starts_with("//  File generated with POV-Vesk Utility"))
        << read_file(name).substr(0, 80);
    EXPECT_EQ(read_file(dir_ / "stderr"), again);
  } else {
    // Whatever is at the name is not the packing: the user's file, or none.
    EXPECT_TRUE(!fs::is_regular_file(name) || read_file(name) == mine);
    EXPECT_EQ(testing::lines_of(screen())[0],
              "## Error!  Can't write " + name.string() + " ... aborting");
    EXPECT_EQ(read_file(dir_ / "stderr"),
              "povvesk: " + name.string() + ": " + c.reason + "\n" + again);
  }
  if (fs::exists(dir_ / "moved.inc")) {
    EXPECT_EQ(read_file(dir_ / "moved.inc"), mine) << "the user's file was overwritten";
  }
  // Nothing but what the test and the program's run left.
  for (const auto& e : fs::recursive_directory_iterator(dir_)) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".povvesk-")) << e.path();
  }
}

bool shell(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, ChangedFile,
    ::testing::Values(
        changed_file{"Moved",
                     [](const fs::path& d) {
                       fs::rename(d / "sub/scene.inc", d / "moved.inc");
                       return true;
                     },
                     0, nullptr},
        changed_file{"Removed", [](const fs::path& d) { return fs::remove(d / "sub/scene.inc"); },
                     0, nullptr},
        changed_file{"FolderRemoved",
                     [](const fs::path& d) { return fs::remove_all(d / "sub") > 0; }, 1,
                     "No such file or directory"},
        // The temporary file is written whole, then its rename over the name fails: the
        // file at the name is immutable (root included).
        changed_file{"RenameRefused",
                     [](const fs::path& d) {
                       return shell("chattr +i " + pty::quoted((d / "sub/scene.inc").string()) +
                                    " 2>/dev/null");
                     },
                     1, "Operation not permitted",
                     [](const fs::path& d) {
                       shell("chattr -i " + pty::quoted((d / "sub/scene.inc").string()));
                     }},
        // The name is now a folder with a file in it.
        changed_file{"NameNowAFolder",
                     [](const fs::path& d) {
                       fs::remove(d / "sub/scene.inc");
                       fs::create_directory(d / "sub/scene.inc");
                       std::ofstream(d / "sub/scene.inc/keep.txt") << "keep\n";
                       return true;
                     },
                     1, "Is a directory"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace povvesk
