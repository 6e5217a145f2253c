// The reader walks the file line by line through the parts povvesk writes, in their
// order: the header line, the texture declarations, the example object, the Vesk union
// or composite with one object line per sphere and its centring translate, then the
// comments of extents and settings. Blank lines and comment lines may stand between
// the parts. Inside a texture declaration only the colour and the finish's specular
// and roughness are read, so textures altered by hand still export; everything else
// must be as povvesk writes it.
#include "export/include_reader.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "writer/include_text.h"

namespace povvesk::exporter {

namespace {

constexpr std::string_view header_text = include_text::header;
constexpr std::string_view texture_name = include_text::texture_name;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Text quoted in a message: at most 40 characters of it.
std::string quoted(std::string_view s) {
  if (s.size() > 40) return "\"" + std::string(s.substr(0, 40)) + "...\"";
  return "\"" + std::string(s) + "\"";
}

// Reads one line from the left: literal words, numbers and vectors, blanks between.
class cursor {
 public:
  cursor(std::string_view text, int line) : rest_(text), line_(line) {}

  void skip_blanks() {
    while (!rest_.empty() && is_blank(rest_.front())) rest_.remove_prefix(1);
  }
  bool take(std::string_view word) {
    skip_blanks();
    if (!rest_.starts_with(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }
  void expect(std::string_view word, std::string_view where) {
    if (!take(word)) {
      throw read_error(line_, "expected \"" + std::string(word) + "\" " + std::string(where) +
                                  ", found " + quoted(trim(rest_)));
    }
  }
  // A decimal number in printf's %g form (fixed or with an exponent).
  double number(std::string_view what) {
    skip_blanks();
    std::size_t n = 0;
    while (n < rest_.size() && !is_blank(rest_[n]) && rest_[n] != ',' && rest_[n] != '>' &&
           rest_[n] != '<' && rest_[n] != '}' && rest_[n] != '{')
      ++n;
    const std::string_view token = rest_.substr(0, n);
    // Only the characters of a decimal number: strtod alone would also take "nan",
    // "inf" and hexadecimal forms. The program sets no locale, so "." is the point.
    const bool decimal = n > 0 && token.find_first_not_of("0123456789+-.eE") == token.npos;
    // strtod needs its text ended: a copy on the stack (a longer token is no number
    // that povvesk writes, but is still read as strtod reads it).
    char small[64];
    std::string large;
    const char* copy = small;
    if (n < sizeof small) {
      std::memcpy(small, token.data(), n);
      small[n] = '\0';
    } else {
      large.assign(token);
      copy = large.c_str();
    }
    char* end = nullptr;
    const double value = decimal ? std::strtod(copy, &end) : 0.0;
    if (!decimal || end != copy + n || !std::isfinite(value)) {
      throw read_error(line_, quoted(token) + " is not a number (" + std::string(what) + ")");
    }
    rest_.remove_prefix(n);
    return value;
  }
  // "<a, b, c>" (the 2.0 dialect) or "<a b c>" (the 1.0 dialect).
  void vector(double (&v)[3], std::string_view what) {
    expect("<", "to open " + std::string(what));
    for (int i = 0; i < 3; ++i) {
      if (i > 0) take(",");
      v[i] = number(what);
    }
    expect(">", "to close " + std::string(what));
  }
  std::string_view rest() const { return trim(rest_); }

 private:
  std::string_view rest_;
  int line_;
};

// The N of "veskTexN" at the start of `s`, with what follows it; nothing when `s` does
// not start with a texture's name.
std::optional<int> texture_number(std::string_view& s) {
  if (!s.starts_with(texture_name)) return std::nullopt;
  s.remove_prefix(texture_name.size());
  int n = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (error != std::errc() || n < 1) return std::nullopt;
  s.remove_prefix(static_cast<std::size_t>(end - s.data()));
  return n;
}

// The number after `word` in `line`, if the word stands there as a word of its own.
std::optional<double> value_after(std::string_view line, std::string_view word, int at) {
  for (std::size_t p = line.find(word); p != std::string_view::npos; p = line.find(word, p + 1)) {
    const bool starts = p == 0 || is_blank(line[p - 1]) || line[p - 1] == '{';
    const std::size_t after = p + word.size();
    if (!starts || after >= line.size() || !is_blank(line[after])) continue;
    cursor c(line.substr(after), at);
    return c.number(std::string(word));
  }
  return std::nullopt;
}

// The lines of a text held whole.
class text_lines : public line_source {
 public:
  explicit text_lines(std::string_view text) : text_(text) {}
  bool next(std::string_view& line) override {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(pos_, stop - pos_);
    pos_ = stop == text_.size() ? stop : stop + 1;
    ended_ = end != std::string_view::npos;
    return true;
  }
  bool last_line_ended() const override { return ended_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool ended_ = true;
};

class reader {
 public:
  explicit reader(line_source& lines) : lines_(lines) {}

  packing read() {
    std::string_view line;
    if (!next(line)) {
      throw read_error(1, "the file is empty: povvesk writes the packing into it only at W");
    }
    if (!trim(line).starts_with(header_text)) {
      throw read_error(1, "not an include file written by povvesk: its first line is not \"" +
                              std::string(header_text) + " ...\"");
    }
    read_declarations();
    read_objects();
    read_comments();
    if (!lines_.last_line_ended()) {
      throw read_error(line_, "the last line has no line end: the file is cut short");
    }
    return std::move(packing_);
  }

 private:
  // The next line, without its line end (LF or CR LF); false at the end of the text.
  bool next(std::string_view& line) {
    if (!lines_.next(line)) return false;
    ++line_;
    return true;
  }

  // Blank lines and comments, which may stand between the parts.
  static bool is_filler(std::string_view t) {
    return t.empty() || t.starts_with("//") || (t.starts_with("/*") && t.ends_with("*/"));
  }

  [[noreturn]] void cut_short(std::string_view before) const {
    throw read_error(line_, "the file ends before " + std::string(before) + ": it is cut short");
  }
  [[noreturn]] void stray(std::string_view t, std::string_view expected) const {
    throw read_error(line_, "not a line of a povvesk include file here: " + quoted(t) +
                                " (expected " + std::string(expected) + ")");
  }

  // Texture declarations and the example object, up to the opening of Vesk.
  void read_declarations() {
    bool unit_object = false;
    std::string_view line;
    while (next(line)) {
      const std::string_view t = trim(line);
      if (is_filler(t)) continue;
      if (t.starts_with("#declare ") && t.substr(9).starts_with(texture_name)) {
        read_texture(t);
      } else if (t.starts_with("#declare VeskObject")) {
        if (t != include_text::unit_sphere_2_0 && t != include_text::unit_sphere_1_0) {
          throw read_error(line_, "VeskObject is not povvesk's unit sphere: " + quoted(t));
        }
        unit_object = true;
      } else if (t == include_text::vesk_union || t == include_text::vesk_composite) {
        if (packing_.textures.empty()) throw read_error(line_, "Vesk comes before any texture");
        if (!unit_object) throw read_error(line_, "Vesk comes before VeskObject is declared");
        packing_.dialect = t == include_text::vesk_union ? 1 : 2;
        return;
      } else {
        stray(t, "a texture, VeskObject or Vesk");
      }
    }
    cut_short("the Vesk object");
  }

  void read_texture(std::string_view t) {
    const int declared_at = line_;
    std::string_view rest = t.substr(9);  // after "#declare "
    const std::optional<int> n = texture_number(rest);
    const int wanted = static_cast<int>(packing_.textures.size()) + 1;
    if (!n || trim(rest) != "= texture {") stray(t, "#declare veskTexN = texture {");
    if (*n != wanted) {
      throw read_error(line_, "texture veskTex" + std::to_string(*n) +
                                  " is declared where veskTex" + std::to_string(wanted) +
                                  " should be");
    }
    texture tex;
    bool coloured = false;
    std::string_view line;
    while (next(line)) {
      const std::string_view body = trim(line);
      // The declaration ends with the first line that starts with its brace at the left;
      // the braces of pigment and finish blocks are indented.
      if (line.starts_with("}")) {
        if (!coloured) {
          throw read_error(declared_at, "texture veskTex" + std::to_string(*n) +
                                            " has no colour (color rgb <R, G, B> or color red R "
                                            "green G blue B)");
        }
        packing_.textures.push_back(tex);
        return;
      }
      if (body.starts_with("//")) continue;
      cursor c(body, line_);
      if (c.take("color rgb")) {
        double rgb[3];
        c.vector(rgb, "the colour");
        tex.red = rgb[0], tex.green = rgb[1], tex.blue = rgb[2];
        coloured = true;
      } else if (c.take("color red")) {
        tex.red = c.number("the colour's red");
        c.expect("green", "after the red");
        tex.green = c.number("the colour's green");
        c.expect("blue", "after the green");
        tex.blue = c.number("the colour's blue");
        coloured = true;
      }
      if (auto s = value_after(body, "specular", line_)) tex.specular = *s;
      if (auto r = value_after(body, "roughness", line_)) tex.roughness = *r;
    }
    cut_short("the end of texture veskTex" + std::to_string(*n));
  }

  // The object lines of Vesk and its closing.
  void read_objects() {
    const std::string_view kind = packing_.dialect == 1 ? "union" : "composite";
    std::string_view line;
    bool centred = false;
    while (next(line)) {
      const std::string_view t = trim(line);
      if (t.empty() || t.starts_with("//")) continue;
      if (!centred && t.starts_with("object {")) {
        read_object(t);
      } else if (!centred && t.starts_with("translate")) {
        cursor c(t, line_);
        c.expect("translate", "");
        double v[3];
        c.vector(v, "the centring translate");
        packing_.shift_x = v[0], packing_.shift_y = v[1], packing_.shift_z = v[2];
        if (c.rest() != include_text::centre_comment) {
          stray(t, "translate <X, Y, Z> " + std::string(include_text::centre_comment));
        }
        // Each number is finite, but a centre and the translate near the largest double
        // add up to none: such a sphere has no place to export.
        for (const sphere& s : packing_.spheres) {
          if (!std::isfinite(s.x + v[0]) || !std::isfinite(s.y + v[1]) ||
              !std::isfinite(s.z + v[2])) {
            throw read_error(line_, "the translate moves a sphere beyond the largest number");
          }
        }
        centred = true;
      } else if (centred && t == include_text::vesk_end + std::string(kind)) {
        return;
      } else {
        stray(t, centred ? include_text::vesk_end + std::string(kind)
                         : "an object line or the translate");
      }
    }
    cut_short("the end of the Vesk " + std::string(kind));
  }

  void read_object(std::string_view t) {
    cursor c(t, line_);
    c.expect("object", "");
    c.expect("{", "after object");
    c.expect("VeskObject", "in an object line");
    c.expect("scale", "after VeskObject");
    double scale[3], at[3];
    c.vector(scale, "the sphere's scale");
    c.expect("translate", "after the scale");
    c.vector(at, "the sphere's centre");
    c.expect("texture", "after the centre");
    c.expect("{", "after texture");
    std::string_view rest = c.rest();
    const std::optional<int> n = texture_number(rest);
    cursor end(rest, line_);
    if (!n || !end.take("}") || !end.take("}") || !end.rest().empty()) {
      stray(t, "texture {veskTexN } }");
    }
    if (*n > static_cast<int>(packing_.textures.size())) {
      throw read_error(line_,
                       "the sphere's texture veskTex" + std::to_string(*n) + " is not declared");
    }
    if (scale[0] != scale[1] || scale[1] != scale[2]) {
      throw read_error(line_, "the scale is not the same on every axis: not a sphere");
    }
    if (!(scale[0] > 0)) throw read_error(line_, "the sphere's radius is not above 0");
    packing_.spheres.push_back({at[0], at[1], at[2], scale[0], *n - 1});
  }

  // After Vesk: the 1.0 dialect's bounding box, then the comments of extents and
  // settings; the count of objects must be the number of object lines, and the
  // settings' last line must be there.
  void read_comments() {
    bool counted = false, in_box = false;
    std::string_view line, last;
    while (next(line)) {
      const std::string_view t = trim(line);
      if (in_box) {
        in_box = t != include_text::box_end;
        continue;
      }
      if (t.starts_with(include_text::box_begin)) {
        in_box = true;
        continue;
      }
      if (!is_filler(t)) stray(t, "a comment");
      if (!t.empty()) last = t;
      cursor c(t, line_);
      if (c.take(include_text::objects_generated)) {
        const double count = c.number("the count of objects");
        if (count != static_cast<double>(packing_.spheres.size())) {
          // The count as a number may be anything a line holds (1e300, 2.5), far past
          // what an integer takes, so it is shown as the number it is.
          char shown[32];
          std::snprintf(shown, sizeof shown, "%.15g", count);
          throw read_error(line_, "the file counts " + std::string(shown) + " objects but holds " +
                                      std::to_string(packing_.spheres.size()) + " object lines");
        }
        counted = true;
      }
    }
    if (!counted) cut_short("its count of objects");
    if (!last.starts_with(include_text::max_radius)) cut_short("its last setting, the Max Radius");
  }

  line_source& lines_;
  int line_ = 0;
  packing packing_;
};

}  // namespace

file_lines::file_lines(int fd, std::size_t block) : fd_(fd), buffer_(block, '\0'), block_(block) {}

bool file_lines::next(std::string_view& line) {
  for (;;) {
    const char* from = buffer_.data() + start_;
    if (const void* nl = std::memchr(from, '\n', end_ - start_)) {
      const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nl) - from);
      line = std::string_view(from, length);
      start_ += length + 1;
      ended_ = true;
      return true;
    }
    if (at_end_) {
      if (start_ == end_) return false;
      line = std::string_view(from, end_ - start_);  // a last line without its line end
      start_ = end_;
      ended_ = false;
      return true;
    }
    // The part of a line read so far to the front, room for a block after it (a line
    // longer than the buffer makes it grow), and the next block.
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
    if (buffer_.size() - end_ <= block_ / 2) buffer_.resize(buffer_.size() + block_);
    const ssize_t n = read(fd_, buffer_.data() + end_, buffer_.size() - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw input_error(std::strerror(errno));
    end_ += static_cast<std::size_t>(n);
    at_end_ = n == 0;
  }
}

packing read_include_file(line_source& lines) {
  return reader(lines).read();
}

packing read_include_file(std::string_view text) {
  text_lines lines(text);
  return reader(lines).read();
}

}  // namespace povvesk::exporter
