// Arbitrary bytes as an include file for povvesk-export. A file the reader rejects is
// a read_error that names one of the file's lines and says why; a file it accepts
// holds one sphere for each object line of Vesk, each with a finite centre, a finite
// radius above 0 and a declared texture, and its glTF, read back by tinygltf's loader
// in both forms, has the node Vesk with one child node for each of those spheres, at
// a finite place and of the same finite, positive scale on every axis.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/gltf_writer.h"
#include "export/include_reader.h"
#include "export/tinygltf.h"

namespace {

using namespace povvesk::exporter;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "violated: %s\n", what);
    std::abort();
  }
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The lines of `text`: a last line without its line end counts as a line.
int line_count(std::string_view text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n + (!text.empty() && text.back() != '\n');
}

// The object lines between the opening of Vesk and its closing, counted apart from
// the reader: texture declarations run from "#declare veskTex" to the next line that
// starts with "}", and the first "#declare Vesk = ..." outside them opens Vesk.
std::size_t object_lines(std::string_view text) {
  enum { declarations, in_texture, in_vesk } state = declarations;
  std::size_t objects = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
    const std::string_view t = trimmed(line);
    if (state == in_texture) {
      if (line.starts_with("}")) state = declarations;
    } else if (state == declarations) {
      if (t.starts_with("#declare veskTex")) state = in_texture;
      if (t == "#declare Vesk = union {" || t == "#declare Vesk = composite {") state = in_vesk;
    } else {
      if (t.starts_with("} // Vesk")) return objects;
      objects += t.starts_with("object {");
    }
  }
  check(false, "an accepted file closes Vesk");
  return objects;
}

bool finite_positive(double v) {
  return std::isfinite(v) && v > 0;
}

void check_gltf(const packing& p, gltf_format format) {
  const std::string bytes = write_gltf(p, format);
  tinygltf::TinyGLTF loader;
  tinygltf::Model m;
  std::string error, warning;
  const bool ok =
      format == gltf_format::binary
          ? loader.LoadBinaryFromMemory(&m, &error, &warning,
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<unsigned>(bytes.size()))
          : loader.LoadASCIIFromString(&m, &error, &warning, bytes.data(),
                                       static_cast<unsigned>(bytes.size()), "");
  if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  check(ok, "tinygltf's loader reads the glTF written");
  check(m.scenes.size() == 1 && m.scenes[0].nodes.size() == 1, "one scene of one node");
  check(m.nodes.size() == p.spheres.size() + 1, "a node for each sphere beside Vesk");
  const tinygltf::Node& vesk = m.nodes[static_cast<std::size_t>(m.scenes[0].nodes[0])];
  check(vesk.children.size() == p.spheres.size(), "every sphere a child of Vesk");
  for (std::size_t i = 0; i < vesk.children.size(); ++i) {
    const int child = vesk.children[i];
    check(child > 0 && static_cast<std::size_t>(child) < m.nodes.size(), "a child is a node");
    const tinygltf::Node& n = m.nodes[static_cast<std::size_t>(child)];
    check(n.mesh >= 0 && static_cast<std::size_t>(n.mesh) < m.meshes.size(), "a sphere's mesh");
    check(n.scale.size() == 3 && n.scale[0] == p.spheres[i].radius && n.scale[1] == n.scale[0] &&
              n.scale[2] == n.scale[0] && finite_positive(n.scale[0]),
          "a sphere's scale is its radius on every axis");
    check(n.translation.size() == 3 && std::isfinite(n.translation[0]) &&
              std::isfinite(n.translation[1]) && std::isfinite(n.translation[2]),
          "a sphere's place is finite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  packing p;
  try {
    p = read_include_file(text);
  } catch (const read_error& e) {
    check(e.line >= 1, "an error's line counts from 1");
    check(e.line <= std::max(1, line_count(text)), "an error's line is a line of the file");
    check(std::string_view(e.what()).size() > 0, "an error says why");
    return 0;
  }
  check(p.dialect == 1 || p.dialect == 2, "a dialect");
  check(!p.textures.empty(), "a texture");
  check(p.spheres.size() == object_lines(text), "a sphere for each object line");
  for (const sphere& s : p.spheres) {
    check(std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z), "a finite centre");
    check(finite_positive(s.radius), "a finite radius above 0");
    check(s.texture >= 0 && static_cast<std::size_t>(s.texture) < p.textures.size(),
          "a declared texture");
  }
  check(std::isfinite(p.shift_x) && std::isfinite(p.shift_y) && std::isfinite(p.shift_z),
        "a finite centring");
  check_gltf(p, gltf_format::binary);
  check_gltf(p, gltf_format::text);
  return 0;
}
