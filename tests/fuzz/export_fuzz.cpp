// Arbitrary bytes as an include file for povvesk-export. A file the reader rejects is
// a read_error that names one of the file's lines and says why; a file it accepts
// holds one sphere for each object line of Vesk, each with a finite centre, a finite
// radius above 0 and a declared texture, and its glTF, read back by tinygltf's loader
// in both forms, has the node Vesk with one child node for each of those spheres, at
// a finite place and of the same finite, positive scale on every axis; instanced (when
// its floats hold the packing), a node for each texture in use whose instances are the
// spheres.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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

// Instanced: a child of Vesk for each texture in use, whose instances are its spheres,
// each scale the sphere's radius as a float on every axis and each place finite.
void check_instanced(const packing& p, const tinygltf::Model& m) {
  const tinygltf::Node& vesk = m.nodes[static_cast<std::size_t>(m.scenes[0].nodes[0])];
  check(m.nodes.size() == vesk.children.size() + 1, "a node for each texture beside Vesk");
  std::size_t spheres = 0;
  for (const int child : vesk.children) {
    check(child > 0 && static_cast<std::size_t>(child) < m.nodes.size(), "a child is a node");
    const tinygltf::Node& n = m.nodes[static_cast<std::size_t>(child)];
    check(n.extensions.count("EXT_mesh_gpu_instancing") == 1, "a node of instances");
    const tinygltf::Value& attributes =
        n.extensions.at("EXT_mesh_gpu_instancing").Get("attributes");
    const auto floats = [&](const char* name) {
      const auto& a =
          m.accessors.at(static_cast<std::size_t>(attributes.Get(name).GetNumberAsInt()));
      const auto& v = m.bufferViews.at(static_cast<std::size_t>(a.bufferView));
      const auto& b = m.buffers.at(static_cast<std::size_t>(v.buffer));
      check(v.byteOffset + a.count * 12 <= b.data.size(), "an attribute within its buffer");
      const auto* f = reinterpret_cast<const float*>(b.data.data() + v.byteOffset);
      return std::vector<float>(f, f + 3 * a.count);
    };
    const std::vector<float> at = floats("TRANSLATION"), scale = floats("SCALE");
    check(at.size() == scale.size() && !at.empty(), "a place and a scale for each instance");
    for (std::size_t i = 0; i < at.size(); i += 3) {
      check(std::isfinite(at[i]) && std::isfinite(at[i + 1]) && std::isfinite(at[i + 2]),
            "an instance's place is finite");
      check(scale[i] > 0 && std::isfinite(scale[i]) && scale[i + 1] == scale[i] &&
                scale[i + 2] == scale[i],
            "an instance's scale is the same positive number on every axis");
    }
    spheres += at.size() / 3;
  }
  check(spheres == p.spheres.size(), "an instance for each sphere");
}

void check_gltf(const packing& p, gltf_format format, gltf_nodes nodes) {
  const std::string bytes = write_gltf(p, format, nodes);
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
  if (nodes == gltf_nodes::instanced) {
    check_instanced(p, m);
    return;
  }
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
  for (const gltf_format format : {gltf_format::binary, gltf_format::text}) {
    check_gltf(p, format, gltf_nodes::each_sphere);
    if (fits_instanced(p)) check_gltf(p, format, gltf_nodes::instanced);
  }
  return 0;
}
