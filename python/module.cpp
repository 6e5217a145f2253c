// The Python module's extension, povvesk._povvesk: pack() with the options as keywords,
// and the Packing it returns, whose spheres are a numpy array over the packing's own
// memory. The placement and the write run without the GIL, so threads pack at once;
// on the main thread the placement looks for a signal (Ctrl+C) every few milliseconds
// and stops at once when its handler raised.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <unistd.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "core/command_line.h"
#include "core/settings.h"
#include "library/placing.h"
#include "packing/placement.h"
#include "packing/table.h"
#include "povvesk/packing.h"
#include "writer/formats.h"

namespace py = pybind11;

// The value of an integer option as Python gave it, checked by the binding itself so
// that a float or a value out of range gets the command line's message; named "int"
// (and the seed "Optional[int]") in the signature that help() shows.
struct whole_arg {
  py::object value;
};
struct seed_arg {
  py::object value;
};

namespace pybind11::detail {
template <>
struct type_caster<whole_arg> {
  PYBIND11_TYPE_CASTER(whole_arg, const_name("int"));
  bool load(handle src, bool) {
    value.value = reinterpret_borrow<object>(src);
    return true;
  }
};
template <>
struct type_caster<seed_arg> {
  PYBIND11_TYPE_CASTER(seed_arg, const_name("Optional[int]"));
  bool load(handle src, bool) {
    value.value = reinterpret_borrow<object>(src);
    return true;
  }
};
}  // namespace pybind11::detail

namespace {

using clock_type = std::chrono::steady_clock;

// How often the main thread's placement takes the GIL to look for a signal: often
// enough that Ctrl+C ends it well within a tenth of a second, seldom enough to cost
// nothing (the clock is read every 32nd candidate of a sphere).
constexpr auto signal_interval = std::chrono::milliseconds(5);

// An integer option's value from Python: an int (or anything with __index__, such as
// numpy's integers) within the range of an int. A float, whole or not, is refused as
// the command line refuses "2.5" and "1e3".
int whole_value(povvesk::setting_option which, const py::handle& value) {
  if (PyFloat_Check(value.ptr())) {
    const std::string text = py::str(value);
    throw py::value_error(povvesk::value_error(which, text, true, 0.01, "not a whole number"));
  }
  if (!PyIndex_Check(value.ptr())) {
    throw py::type_error(povvesk::option_name(which) + " takes a whole number, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
  }
  const py::int_ n = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!n) throw py::error_already_set();
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(n.ptr(), &overflow);
  if (overflow != 0 || v < INT_MIN || v > INT_MAX) {
    // Out of every option's range; said with the value as Python writes it.
    throw py::value_error(povvesk::value_error(which, std::string(py::str(n.ptr())), true));
  }
  return static_cast<int>(v);
}

// A seed from the system's random source, as the batch run takes one when none is
// given: 16 bits for the DOS generator, 64 for pcg64; the clock's nanoseconds on a
// system without one.
std::uint64_t fresh_seed(bool pcg64) {
  std::uint64_t seed = 0;
  if (getentropy(&seed, sizeof seed) != 0) {
    seed = static_cast<std::uint64_t>(clock_type::now().time_since_epoch().count());
  }
  return pcg64 ? seed : seed & 0xFFFF;
}

// Thrown by the placement's events when a signal's handler raised between two polls of
// the placement's own.
struct signal_stop {};

// What the binding hears from the placement: the give-up in the program's words, and
// on the main thread a look for signals every few milliseconds, so that a signal's
// handler (Ctrl+C's raises KeyboardInterrupt) can stop it.
struct python_placement : povvesk::quiet_placement {
  std::string* give_up = nullptr;
  bool look_for_signals = false;
  clock_type::time_point next_look{};
  bool interrupted = false;  // a signal's handler raised: its exception is set

  void gave_up(int n, int tries) { *give_up = povvesk::give_up_words(n, tries); }
  // The placement's poll, after the 31st candidate of a sphere and every 32nd after it:
  // a stop there ends it through its outcome.
  bool stop_requested() { return signal_raised(); }
  // Spheres that each take fewer than 31 candidates never reach that poll, and a run of
  // them (a million spheres of 2.5 candidates each) would go on for a good part of a
  // second past Ctrl+C; so every 16th sphere placed looks too. The placement offers
  // no stop here: the stop leaves it as an exception, caught by pack(), which owns the
  // packing.
  void placed(const povvesk::circle_type&, int n) {
    if ((n & 15) == 15 && signal_raised()) throw signal_stop{};
  }

  bool signal_raised() {
    if (!look_for_signals) return false;
    const clock_type::time_point now = clock_type::now();
    if (now < next_look) return false;
    next_look = now + signal_interval;
    py::gil_scoped_acquire gil;
    interrupted = PyErr_CheckSignals() != 0;
    return interrupted;
  }
};

// The main thread, the only one on which Python runs signal handlers; set when the
// module is loaded (a static set by the first pack() could deadlock: its first caller
// would hold the guard while the import let another thread take the GIL).
unsigned long main_thread_ident = 0;

bool on_main_thread() {
  return PyThread_get_thread_ident() == main_thread_ident;
}

// A finished packing as Python sees it.
struct python_packing {
  povvesk::packing_result result;
  std::string last_file = "-";  // the file of the again-line: the last written, or "-"
  std::string last_format;      // the format word the again-line needs for it, or empty
};

// The seed as Python gave it: a whole number from 0 to the generator's largest, or
// ValueError in the command line's words.
std::uint64_t seed_value(const py::handle& value, bool wide) {
  const std::string range = wide ? povvesk::pcg64_seed_range : "the seed is 0 to 65535";
  if (PyFloat_Check(value.ptr())) {
    throw py::value_error("--seed " + std::string(py::str(value)) + ": not a whole number; " +
                          range);
  }
  if (!PyIndex_Check(value.ptr())) {
    throw py::type_error("--seed takes a whole number, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
  }
  const py::int_ n = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
  if (!n) throw py::error_already_set();
  const unsigned long long v = PyLong_AsUnsignedLongLong(n.ptr());
  const bool out = v == static_cast<unsigned long long>(-1) && PyErr_Occurred();
  if (out) PyErr_Clear();
  if (out || v > (wide ? povvesk::pcg64_seed_max : povvesk::dos_seed_max)) {
    throw py::value_error("--seed " + std::string(py::str(n.ptr())) + ": " + range);
  }
  return v;
}

// The palette's colours from "#rrggbb" strings, or ValueError in the command line's
// words for one of another form.
std::vector<std::uint32_t> palette_value(const std::vector<std::string>& colours) {
  std::string text;
  for (const std::string& c : colours) text += (text.empty() ? "" : ",") + c;
  std::vector<std::uint32_t> read;
  std::string error;
  if (!colours.empty() && !povvesk::read_palette(text, read, error)) throw py::value_error(error);
  return read;
}

python_packing pack(const whole_arg& ray_tracer, const whole_arg& bounds, double depth,
                    const whole_arg& textures, const whole_arg& spheres, double min_radius,
                    double max_radius, const whole_arg& distribution, double width, double height,
                    const whole_arg& tries, std::optional<double> fill,
                    const std::string& generator,
                    const std::optional<std::vector<std::string>>& palette, const seed_arg& seed) {
  using povvesk::setting_option;
  povvesk::options o;
  o.ray_tracer = whole_value(setting_option::ray_tracer, ray_tracer.value);
  o.bounds = whole_value(setting_option::bounds_type, bounds.value);
  o.depth = depth;
  o.textures = whole_value(setting_option::textures, textures.value);
  o.spheres = whole_value(setting_option::spheres, spheres.value);
  o.min_radius = min_radius;
  o.max_radius = max_radius;
  o.distribution = whole_value(setting_option::distribution, distribution.value);
  o.width = width;
  o.height = height;
  o.tries = whole_value(setting_option::tries, tries.value);
  if (fill) {
    // 0 is the options' "no target", which Python says with None: a fill of 0 is out of
    // --fill's range, as on the command line.
    if (!povvesk::in_option_range(setting_option::fill, *fill, true)) {
      throw py::value_error(
          povvesk::value_error(setting_option::fill, povvesk::real_text(*fill), true));
    }
    o.fill = *fill;
  }
  o.generator = generator;
  if (palette) o.palette = palette_value(*palette);
  try {
    povvesk::check_options(o);
  } catch (const povvesk::bad_setting& e) {
    throw py::value_error(e.what());
  }
  const bool wide = o.generator == "pcg64";
  const std::uint64_t seed_used =
      seed.value.is_none() ? fresh_seed(wide) : seed_value(seed.value, wide);

  python_packing made;
  python_placement watch;
  watch.give_up = &made.result.give_up;
  watch.look_for_signals = on_main_thread();
  {
    // As the library's pack() places it, with this binding's events.
    py::gil_scoped_release unlocked;
    watch.next_look = clock_type::now() + signal_interval;
    try {
      povvesk::place_into(made.result, o, seed_used, watch);
    } catch (const signal_stop&) {
      // the handler's exception is set
    }
  }
  // Stopped: nothing is kept, and the handler's exception (KeyboardInterrupt) goes on.
  if (watch.interrupted) throw py::error_already_set();
  return made;
}

// The spheres as a read-only (n, 4) array of float64 over the packing's own vector,
// which the array keeps alive through `owner`.
py::array spheres_array(const python_packing& p, const py::handle& owner) {
  static_assert(sizeof(povvesk::sphere) == 4 * sizeof(double), "a sphere is four doubles");
  const auto n = static_cast<py::ssize_t>(p.result.spheres.size());
  py::array_t<double> a(
      {n, py::ssize_t{4}},
      {static_cast<py::ssize_t>(sizeof(povvesk::sphere)), static_cast<py::ssize_t>(sizeof(double))},
      n > 0 ? &p.result.spheres.front().x : nullptr, owner);
  a.attr("setflags")(py::arg("write") = false);
  return a;
}

void write_packing(python_packing& p, const py::object& path,
                   const std::optional<std::string>& format) {
  const std::string name = py::str(py::module_::import("os").attr("fspath")(path));
  const std::string word = format.value_or("");
  try {
    py::gil_scoped_release unlocked;
    if (word.empty()) {
      povvesk::write_include(name, p.result);
    } else {
      povvesk::write(name, p.result, word);
    }
  } catch (const povvesk::bad_setting& e) {
    throw py::value_error(e.what());
  } catch (const std::runtime_error& e) {
    PyErr_SetString(PyExc_OSError, e.what());
    throw py::error_already_set();
  }
  p.last_file = name;
  // As the batch run's again-line: --format only when the name would choose another.
  p.last_format.clear();
  if (!word.empty() && povvesk::format_named(word) != povvesk::format_of_name(name)) {
    p.last_format = word;
  }
}

void write_include(python_packing& p, const py::object& path) {
  write_packing(p, path, std::string("pov"));
}

void write_file(python_packing& p, const py::object& path,
                const std::optional<std::string>& format) {
  if (format) {
    write_packing(p, path, format);
    return;
  }
  // The format the name's extension chooses, as the batch run chooses it.
  const std::string name = py::str(py::module_::import("os").attr("fspath")(path));
  static constexpr const char* words[] = {"pov", "csv", "xyz", "vtk"};
  write_packing(p, path, std::string(words[static_cast<int>(povvesk::format_of_name(name))]));
}

// The again-line's command, as the batch run says it for the file written last.
std::string again(const python_packing& p) {
  const povvesk::packing_result& r = p.result;
  povvesk::settings used = povvesk::settings_of(r.settings);
  used.num_circles = r.placed;
  povvesk::run_choices choices;
  choices.pcg64 = r.settings.generator == "pcg64";
  choices.filled = r.filled;
  choices.format = p.last_format;
  return povvesk::again_command(p.last_file, r.seed, used, r.asked, "povvesk", choices);
}

py::dict settings_dict(const povvesk::options& o) {
  py::dict d;
  d["ray_tracer"] = o.ray_tracer;
  d["bounds"] = o.bounds;
  d["depth"] = o.depth;
  d["textures"] = o.textures;
  d["spheres"] = o.spheres;
  d["min_radius"] = o.min_radius;
  d["max_radius"] = o.max_radius;
  d["distribution"] = o.distribution;
  d["width"] = o.width;
  d["height"] = o.height;
  d["tries"] = o.tries;
  d["fill"] = o.fill > 0 ? py::object(py::float_(o.fill)) : py::object(py::none());
  d["generator"] = o.generator;
  if (o.palette.empty()) {
    d["palette"] = py::none();
  } else {
    py::list colours;
    for (const std::uint32_t c : o.palette) {
      char text[16];
      std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(c));
      colours.append(text);
    }
    d["palette"] = colours;
  }
  return d;
}

}  // namespace

PYBIND11_MODULE(_povvesk, m) {
  m.doc() =
      "Random packings of touching spheres, exactly as the povvesk program places them, "
      "and the include file it writes for the POV-Ray ray tracer.";
  main_thread_ident =
      py::module_::import("threading").attr("main_thread")().attr("ident").cast<unsigned long>();
  m.attr("region_width") = povvesk::region_width;
  m.attr("region_height") = povvesk::region_height;

  py::class_<python_packing>(m, "Packing",
                             "A finished packing: its spheres, what was asked and placed, the "
                             "seed, and the give-up message when it gave up. Made by pack().")
      .def_property_readonly(
          "spheres",
          [](py::object self) { return spheres_array(self.cast<const python_packing&>(), self); },
          "The spheres placed, in the order of placement: a read-only numpy array of shape "
          "(placed, 4) and dtype float64, a row (x, y, z, r) per sphere in the region's "
          "coordinates (0 to 639, 0 to 479, 0 to depth), at full precision.")
      .def_property_readonly(
          "asked", [](const python_packing& p) { return p.result.asked; },
          "The number of spheres asked for.")
      .def_property_readonly(
          "placed", [](const python_packing& p) { return p.result.placed; },
          "The number of spheres placed: all asked, or fewer when it gave up.")
      .def_property_readonly(
          "seed", [](const python_packing& p) { return p.result.seed; },
          "The seed it was placed from: 0 to 65535 for the dos generator, 0 to 2**64-1 for "
          "pcg64.")
      .def_property_readonly(
          "give_up",
          [](const python_packing& p) -> py::object {
            if (p.result.give_up.empty()) return py::none();
            return py::str(p.result.give_up);
          },
          "None when every sphere was placed; else the program's message, \"ERROR! "
          "couldn't place circle #N after T tries... giving up.\" (T the tries keyword).")
      .def_property_readonly(
          "settings", [](const python_packing& p) { return settings_dict(p.result.settings); },
          "The settings it was asked with, as pack()'s keywords: "
          "pack(**p.settings, seed=p.seed) makes it again.")
      .def_property_readonly(
          "filled", [](const python_packing& p) { return p.result.filled; },
          "True when it stopped at the fill target.")
      .def_property_readonly(
          "stats",
          [](const python_packing& p) {
            return py::module_::import("json").attr("loads")(povvesk::stats_json(p.result));
          },
          "The packing's figures, as the batch run's --stats=FILE.json writes them: a dict of "
          "the spheres asked and placed, the fraction of the region they fill, the radii, "
          "the contacts per sphere, the candidates and their rate.")
      .def_property_readonly(
          "again", &again,
          "The command line that writes the same file: \"povvesk --batch --seed N "
          "... FILE\", FILE the one write() or write_include() wrote last (with --format "
          "when its name would choose another), or - (standard output) before any; the "
          "options beyond the dialogue's when they are not the defaults, as the batch run's "
          "again-line.")
      .def("write_include", &write_include, py::arg("path"),
           "Writes the include file for POV-Ray to path (a str or os.PathLike), with the very "
           "bytes that povvesk --batch writes at the same seed and settings: the spheres in "
           "the file's order (farthest first, then larger first, then by x and y). Raises "
           "OSError when the file can't be written.")
      .def("write", &write_file, py::arg("path"), py::arg("format") = py::none(),
           "Writes the packing to path as povvesk --batch --format writes it: \"pov\" the "
           "include file, \"csv\", \"xyz\" or \"vtk\" (VTK PolyData) with every double at "
           "full precision in the order of placement; None chooses by the extension (.csv, "
           ".xyz, .vtp; else pov). Raises ValueError for another format, OSError when the "
           "file can't be written.")
      .def("__repr__", [](const python_packing& p) {
        return "<povvesk.Packing: " + std::to_string(p.result.placed) + " of " +
               std::to_string(p.result.asked) + " spheres, seed " + std::to_string(p.result.seed) +
               ">";
      });

  const povvesk::options d;
  m.def("pack", &pack, py::kw_only(), py::arg("ray_tracer") = d.ray_tracer,
        py::arg("bounds") = d.bounds, py::arg("depth") = d.depth, py::arg("textures") = d.textures,
        py::arg("spheres") = d.spheres, py::arg("min_radius") = d.min_radius,
        py::arg("max_radius") = d.max_radius, py::arg("distribution") = d.distribution,
        py::arg("width") = d.width, py::arg("height") = d.height, py::arg("tries") = d.tries,
        py::arg("fill") = py::none(), py::arg("generator") = d.generator,
        py::arg("palette") = py::none(), py::arg("seed") = py::none(),
        R"(Places spheres as povvesk --batch does and returns the Packing.

For each sphere, random centres are drawn until one takes a radius from min_radius
to max_radius that touches the nearest sphere placed before it and overlaps none; when
a sphere finds no room in `tries` tries the packing stops there and says so in give_up;
with a fill target it stops once the spheres fill that much. The region is width wide,
height high and depth deep.

Keywords, named and ranged as the command line's options:
  ray_tracer    1 POV-Ray 2.0, 2 POV-Ray 1.0 (the include file's dialect)
  bounds        1 centres in the box, 2 whole spheres in the box, 3 whole spheres
                in the ball inscribed in it
  depth         depth of the region, 0 or more (0: a flat packing)
  textures      textures the include file declares and uses in turn, 1 to 32767
  spheres       spheres to place, 1 to 10000000
  min_radius    smallest radius, 0.01 to 10
  max_radius    largest radius, min_radius to 75
  distribution  candidate centres: 1 even, 2 the mean of 5 draws, 3 of 10
  width         the region's x extent, above 0 up to 1e9
  height        the region's y extent, above 0 up to 1e9
  tries         candidates for one sphere before giving up, 1 to 100000000
  fill          stop once the spheres fill this fraction (above 0, below 1) of the
                region's volume (area when flat); None: no target
  generator     "dos" (seeds 0 to 65535) or "pcg64" (seeds 0 to 2**64-1)
  palette       the texture colours, a "#rrggbb" string for each texture; None:
                random colours
  seed          the random sequence, 0 to the generator's largest; None takes one
                from the system's random source

A value out of range raises ValueError with the command line's message
("--bounds 5: the type of bounds is 1, 2 or 3"). The placement runs without the GIL,
so threads pack at once; Ctrl+C stops it with KeyboardInterrupt.)");
}
