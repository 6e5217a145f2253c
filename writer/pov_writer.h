// The include file: the packing as one declared POV-Ray object, in the 2.0 or the
// 1.0 dialect of the scene language (raytracer_kind 1 or 2).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "packing/packing.h"
#include "packing/random.h"

namespace povvesk {

// Comment delimiters, by raytracer_kind - 1: "//" opens a comment, nothing closes it.
inline constexpr const char* begComm[2] = {"//", "//"};
inline constexpr const char* endComm[2] = {"", ""};

// A write to the include file failed (its text is the system's reason).
struct write_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Where the include file's text goes. put throws write_error when it cannot take it.
class include_sink {
 public:
  virtual void put(const char* text, std::size_t length) = 0;

 protected:
  ~include_sink() = default;
};

// The text into a C stream.
class file_sink final : public include_sink {
 public:
  explicit file_sink(std::FILE* stream) : stream_(stream) {}
  void put(const char* text, std::size_t length) override;

 private:
  std::FILE* stream_;
};

// The text into a C++ stream.
class stream_sink final : public include_sink {
 public:
  explicit stream_sink(std::ostream& stream) : stream_(stream) {}
  void put(const char* text, std::size_t length) override;

 private:
  std::ostream& stream_;
};

// Where texture colours come from: the packing's generator, or a test's own draws.
using colour_draw = std::function<double()>;

// Writes the include file, or parts of it, in the dialect of `raytracer_kind`.
class pov_writer {
 public:
  pov_writer(include_sink& sink, int raytracer_kind) : sink_(sink), kind_(raytracer_kind) {}

  // The whole include file: header, textures, example object, one object line per
  // sphere of slots 0 to num_circles - 1, the centring trailer, the extents and the
  // settings; "Objects generated" is the packing's N. The textures take the
  // settings' palette while it holds a colour for each. Throws write_error when a write
  // fails.
  void write_pov_data(const packing& p, const colour_draw& draw);
  // One object line: the unit object scaled by r, moved to (x, y, z), texture t + 1.
  void write_pov_object(double x, double y, double z, double r, int t);
  // The example unit object declaration.
  void write_pov_veskobj();
  // num_tex texture declarations, each with a colour of three draws (written in the
  // reverse of the order they are drawn). With a `palette` of num_tex colours
  // (0xrrggbb), texture t is written in colour t - 1, each component as the fraction
  // of 255 it is; the three draws are made all the same, so that what follows them
  // goes on as without it.
  void write_pov_textures(int num_tex, const colour_draw& draw,
                          const std::vector<std::uint32_t>& palette = {});

 private:
  bool dialect_2_0() const { return kind_ == 1; }
  const char* beg() const { return begComm[kind_ - 1]; }
  const char* end() const { return endComm[kind_ - 1]; }
  void out(const char* format, ...) __attribute__((format(printf, 2, 3)));

  include_sink& sink_;
  int kind_;
};

// The whole include file of the packing to `stream`, its colours drawn from `gen`
// (which goes on from the placement's draws).
void write_pov_data(std::FILE* stream, const packing& p, generator& gen);

}  // namespace povvesk
