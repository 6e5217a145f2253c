// Reads an include file that povvesk wrote, in either dialect, back into the packing it
// describes: the textures it declares and every sphere of the Vesk object, with the
// translation that centres the packing. Any line that povvesk would not have written
// where it stands, a number that is no number and a file cut short are errors that
// name the line.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace povvesk::exporter {

// One declared texture veskTexN: its colour as POV-Ray's rgb, each part in [0, 1] as
// povvesk writes them, and the finish's specular amount and highlight roughness.
struct texture {
  double red = 0, green = 0, blue = 0;
  double specular = 0;      // 0 when the texture has no specular highlight
  double roughness = 0.05;  // POV-Ray's default when the finish does not say
};

// One sphere of the Vesk object, in the file's own coordinates (x to the right, y
// downwards as on the program's screen, z away from the viewer).
struct sphere {
  double x, y, z, radius;
  int texture;  // index into packing::textures
};

struct packing {
  int dialect = 0;  // 1 the POV-Ray 2.0 dialect (a union), 2 the 1.0 dialect (a composite)
  std::vector<texture> textures;
  std::vector<sphere> spheres;
  // The translate that ends the Vesk object: minus the centre of the packing's
  // bounding box, as the file wrote it.
  double shift_x = 0, shift_y = 0, shift_z = 0;
};

// A file that cannot be read as povvesk's: `line` counts from 1, `what()` says why.
struct read_error : std::runtime_error {
  read_error(int at, const std::string& why) : std::runtime_error(why), line(at) {}
  int line;
};

// The lines of an include file, one at a time, so that a large file is never held
// whole: each line without its "\n", valid until the next call.
class line_source {
 public:
  virtual ~line_source() = default;
  // The next line; false when there is none.
  virtual bool next(std::string_view& line) = 0;
  // Whether the last line given ended with "\n" (a file cut short may end without).
  virtual bool last_line_ended() const = 0;
};

// The lines of an open file, read a block at a time; throws input_error when reading
// fails. The file descriptor stays the caller's.
class file_lines : public line_source {
 public:
  explicit file_lines(int fd, std::size_t block = 1 << 16);
  bool next(std::string_view& line) override;
  bool last_line_ended() const override { return ended_; }

 private:
  int fd_;
  std::string buffer_;
  std::size_t start_ = 0, end_ = 0;  // the bytes read and not yet given as lines
  std::size_t block_;
  bool at_end_ = false, ended_ = true;
};

// Reading the file failed (an input/output error): `what()` says why.
struct input_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The packing in `lines`, or in `text`, the whole content of an include file; throws
// read_error, and input_error from a file_lines.
packing read_include_file(line_source& lines);
packing read_include_file(std::string_view text);

}  // namespace povvesk::exporter
