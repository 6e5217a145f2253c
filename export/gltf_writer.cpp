// The model is written as it is made, straight to a byte_sink: one buffer holds the
// unit sphere's positions, normals and triangle indices (and, instanced, each texture's
// translations and scales); each texture that a sphere uses has a mesh of that one
// geometry with the texture's material (glTF puts the material on the mesh, not on the
// node); every sphere is a node, a child of one node "Vesk", with its translation and
// scale, or every texture in use is one such child, drawing its spheres as instances.
//
// The JSON is the form tinygltf's writer gives (over nlohmann json): its members in the
// order of their names, the members it leaves out when they hold their default value,
// nlohmann's shortest round-trip numbers (75.0, 0.37420316460821246); compact in a .glb,
// indented by two in a .gltf. A .glb needs the JSON's length before the JSON, so the
// JSON is made twice, first only counted.
//
// The sphere is a cube whose faces are pushed out onto the unit sphere, with only
// arithmetic and square roots, which every IEEE machine computes to the same bits: the
// web page's export, built as WebAssembly, writes the very bytes this command does.
#include "export/gltf_writer.h"

#include <nlohmann/detail/conversions/to_chars.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace povvesk::exporter {

namespace {

struct sphere_geometry {
  std::vector<float> positions;  // x, y, z of each vertex; the normals are the same
  std::vector<std::uint16_t> indices;
};

// Each face: its outward axis n and two axes u, v along it with u x v = n, so that
// triangles listed u first turn anticlockwise seen from outside, as glTF's front
// faces do.
constexpr int faces[6][3][3] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
};

sphere_geometry make_sphere() {
  constexpr int n = sphere_grid;
  sphere_geometry g;
  for (const auto& f : faces) {
    const auto first = static_cast<std::uint16_t>(g.positions.size() / 3);
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        const double a = -1.0 + 2.0 * i / n, b = -1.0 + 2.0 * j / n;
        double c[3];
        for (int k = 0; k < 3; ++k) c[k] = f[0][k] + a * f[1][k] + b * f[2][k];
        // A point of the cube's surface to the sphere, spreading the grid evenly: each
        // coordinate is scaled by a root of the other two (the result has length 1).
        const double xx = c[0] * c[0], yy = c[1] * c[1], zz = c[2] * c[2];
        double p[3] = {c[0] * std::sqrt(1 - yy / 2 - zz / 2 + yy * zz / 3),
                       c[1] * std::sqrt(1 - zz / 2 - xx / 2 + zz * xx / 3),
                       c[2] * std::sqrt(1 - xx / 2 - yy / 2 + xx * yy / 3)};
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        for (double& v : p) g.positions.push_back(static_cast<float>(v / length));
      }
    }
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        const auto at = [&](int di, int dj) {
          return static_cast<std::uint16_t>(first + (j + dj) * (n + 1) + i + di);
        };
        // The square is cut along its shorter diagonal, the flatter of the two ways.
        const auto apart = [&](std::uint16_t p, std::uint16_t q) {
          double d = 0;
          for (int k = 0; k < 3; ++k) {
            const double e = g.positions[3u * p + k] - g.positions[3u * q + k];
            d += e * e;
          }
          return d;
        };
        if (apart(at(0, 0), at(1, 1)) <= apart(at(1, 0), at(0, 1))) {
          g.indices.insert(g.indices.end(), {at(0, 0), at(1, 0), at(1, 1)});
          g.indices.insert(g.indices.end(), {at(0, 0), at(1, 1), at(0, 1)});
        } else {
          g.indices.insert(g.indices.end(), {at(0, 0), at(1, 0), at(0, 1)});
          g.indices.insert(g.indices.end(), {at(1, 0), at(1, 1), at(0, 1)});
        }
      }
    }
  }
  return g;
}

// A coordinate for the JSON: rounded to a millionth of the file's unit (a pixel of the
// program's screen), far finer than the file's own 6 significant digits at the
// screen's sizes, so that it prints short; never a negative zero. From 1e15 on a double
// holds no millionths to round away, and v * 1e6 would overflow near the largest double.
double tidy(double v) {
  if (!(std::abs(v) < 1e15)) return v + 0.0;
  return std::round(v * 1e6) / 1e6 + 0.0;
}

// The sphere's centre in glTF's axes, after the file's centring translate.
std::array<double, 3> centre_of(const sphere& s, const packing& p) {
  return {s.x + p.shift_x, -(s.y + p.shift_y), -(s.z + p.shift_z)};
}

std::size_t padded(std::size_t n) {
  return (n + 3) / 4 * 4;
}

// Collects the bytes for a sink in blocks, so that the sink sees few large writes.
class block_writer {
 public:
  explicit block_writer(byte_sink& sink) : sink_(sink) {}
  ~block_writer() { flush(); }
  void put(std::string_view s) {
    if (s.size() > block_.size() - used_) {
      flush();
      if (s.size() > block_.size()) {
        sink_.write(s.data(), s.size());
        return;
      }
    }
    std::memcpy(block_.data() + used_, s.data(), s.size());
    used_ += s.size();
  }
  void put(char c) {
    if (used_ == block_.size()) flush();
    block_[used_++] = c;
  }
  void flush() {
    if (used_ > 0) sink_.write(block_.data(), used_);
    used_ = 0;
  }

 private:
  byte_sink& sink_;
  std::array<char, 1 << 16> block_;
  std::size_t used_ = 0;
};

class counting_sink : public byte_sink {
 public:
  void write(const char*, std::size_t size) override { count += size; }
  std::size_t count = 0;
};

class string_sink : public byte_sink {
 public:
  void write(const char* data, std::size_t size) override { bytes.append(data, size); }
  std::string bytes;
};

// Base64 (with "=" to fill the last group), as a data: URI holds a buffer.
class base64_sink : public byte_sink {
 public:
  explicit base64_sink(block_writer& out) : out_(out) {}
  void write(const char* data, std::size_t size) override {
    for (std::size_t i = 0; i < size; ++i) {
      group_[held_++] = static_cast<unsigned char>(data[i]);
      if (held_ == 3) emit();
    }
  }
  // The last, shorter group.
  void finish() {
    if (held_ == 0) return;
    const std::size_t real = held_;
    while (held_ < 3) group_[held_++] = 0;
    emit(real);
  }

 private:
  void emit(std::size_t real = 3) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned v = group_[0] << 16 | group_[1] << 8 | group_[2];
    const char out[4] = {digits[v >> 18 & 63], digits[v >> 12 & 63],
                         real > 1 ? digits[v >> 6 & 63] : '=', real > 2 ? digits[v & 63] : '='};
    out_.put(std::string_view(out, 4));
    held_ = 0;
  }
  block_writer& out_;
  unsigned char group_[3] = {};
  std::size_t held_ = 0;
};

// JSON as nlohmann's dump writes it: compact, or pretty with an indent of two, each
// member and element on a line of its own and an empty object or array as {} or [].
class json_writer {
 public:
  json_writer(block_writer& out, bool pretty) : out_(out), pretty_(pretty) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name) {
    separate();
    out_.put('"');
    out_.put(name);
    out_.put(pretty_ ? "\": " : "\":");
    after_key_ = true;
  }
  void value(double v) {
    separate();
    char digits[64];
    if (!std::isfinite(v)) {
      out_.put("null");
      return;
    }
    char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, v);
    out_.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void value(std::size_t v) {
    separate();
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, v);
    out_.put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void value(int v) { value(static_cast<std::size_t>(v)); }
  // A string of letters, digits, blanks and plain punctuation: nothing to escape.
  void value(std::string_view s) {
    separate();
    out_.put('"');
    out_.put(s);
    out_.put('"');
  }
  // A string whose text the caller writes to raw() between these two.
  void begin_string() {
    separate();
    out_.put('"');
  }
  block_writer& raw() { return out_; }
  void end_string() { out_.put('"'); }

  template <typename T>
  void member(std::string_view name, const T& v) {
    key(name);
    value(v);
  }
  template <typename T>
  void array_member(std::string_view name, std::initializer_list<T> values) {
    key(name);
    begin_array();
    for (const T& v : values) value(v);
    end_array();
  }

 private:
  // Before a member or an element: the comma after the one before it and, pretty, its
  // own line. A value after its member's name follows the name.
  void separate() {
    if (after_key_) {
      after_key_ = false;
      return;
    }
    if (empty_.empty()) return;
    if (!empty_.back()) out_.put(',');
    empty_.back() = false;
    if (pretty_) new_line(empty_.size());
  }
  void open(char c) {
    separate();
    out_.put(c);
    empty_.push_back(true);
  }
  void close(char c) {
    const bool empty = empty_.back();
    empty_.pop_back();
    if (pretty_ && !empty) new_line(empty_.size());
    out_.put(c);
  }
  void new_line(std::size_t depth) {
    out_.put('\n');
    for (std::size_t i = 0; i < depth; ++i) out_.put("  ");
  }

  block_writer& out_;
  bool pretty_;
  std::vector<bool> empty_;  // for each open object or array: nothing in it yet
  bool after_key_ = false;
};

constexpr int component_float = 5126, component_unsigned_short = 5123;
constexpr int target_array = 34962, target_element_array = 34963;
constexpr int mode_triangles = 4;
constexpr std::string_view instancing = "EXT_mesh_gpu_instancing";

// tinygltf leaves out a value within 1e-12 of its default.
bool is_default(double v, double default_value) {
  return std::fabs(default_value - v) < 1e-12;
}

// What the JSON and the buffer are made from: the geometry, and the meshes in the
// order the spheres first use their textures.
struct layout {
  layout(const packing& p, gltf_nodes nodes) : instanced(nodes == gltf_nodes::instanced) {
    if (p.spheres.empty()) return;
    geometry = make_sphere();
    vertex_bytes = geometry.positions.size() * sizeof(float);
    normals_at = padded(vertex_bytes);
    indices_at = normals_at + padded(vertex_bytes);
    index_bytes = geometry.indices.size() * sizeof(std::uint16_t);
    buffer_bytes = indices_at + padded(index_bytes);
    mesh_of.assign(p.textures.size(), -1);
    for (const sphere& s : p.spheres) {
      int& mesh = mesh_of[static_cast<std::size_t>(s.texture)];
      if (mesh < 0) {
        mesh = static_cast<int>(mesh_textures.size());
        mesh_textures.push_back(s.texture);
        mesh_spheres.push_back(0);
      }
      ++mesh_spheres[static_cast<std::size_t>(mesh)];
    }
    if (instanced) {
      // The spheres of each mesh together, each mesh's in the file's order.
      std::vector<std::size_t> next(mesh_spheres.size());
      for (std::size_t m = 1; m < next.size(); ++m) next[m] = next[m - 1] + mesh_spheres[m - 1];
      by_mesh.resize(p.spheres.size());
      for (std::size_t i = 0; i < p.spheres.size(); ++i) {
        const int m = mesh_of[static_cast<std::size_t>(p.spheres[i].texture)];
        by_mesh[next[static_cast<std::size_t>(m)]++] = static_cast<std::uint32_t>(i);
      }
      for (std::size_t n : mesh_spheres) {
        instances_at.push_back(buffer_bytes);
        buffer_bytes += 2 * n * 3 * sizeof(float);  // the translations, then the scales
      }
    }
  }

  bool instanced;
  sphere_geometry geometry;
  std::size_t vertex_bytes = 0, normals_at = 0, indices_at = 0, index_bytes = 0;
  std::size_t buffer_bytes = 0;
  std::vector<int> mesh_of;               // for each texture: its mesh, or -1 when unused
  std::vector<int> mesh_textures;         // for each mesh: its texture
  std::vector<std::size_t> mesh_spheres;  // for each mesh: how many spheres use it
  std::vector<std::uint32_t> by_mesh;     // instanced: the spheres, mesh after mesh
  std::vector<std::size_t> instances_at;  // instanced: where each mesh's translations start
};

template <typename T>
void write_values(byte_sink& out, const std::vector<T>& values) {
  out.write(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
  static constexpr char zeros[4] = {};
  const std::size_t bytes = values.size() * sizeof(T);
  out.write(zeros, padded(bytes) - bytes);  // the next view starts on a 4-byte boundary
}

// The binary buffer: positions, normals, indices, and, instanced, for each mesh the
// translations of its spheres and then their scales, as floats.
void write_buffer(const packing& p, const layout& l, byte_sink& sink) {
  write_values(sink, l.geometry.positions);
  write_values(sink, l.geometry.positions);
  write_values(sink, l.geometry.indices);
  if (!l.instanced) return;
  std::vector<float> floats;
  floats.reserve(3 * 4096);
  std::size_t first = 0;
  for (std::size_t n : l.mesh_spheres) {
    for (const bool scales : {false, true}) {
      for (std::size_t i = first; i < first + n; ++i) {
        const sphere& s = p.spheres[l.by_mesh[i]];
        if (scales) {
          const auto r = static_cast<float>(s.radius);
          floats.insert(floats.end(), {r, r, r});
        } else {
          const auto c = centre_of(s, p);
          floats.insert(floats.end(), {static_cast<float>(c[0]), static_cast<float>(c[1]),
                                       static_cast<float>(c[2])});
        }
        if (floats.size() >= 3 * 4096) {
          write_values(sink, floats);
          floats.clear();
        }
      }
      write_values(sink, floats);
      floats.clear();
    }
    first += n;
  }
}

void write_json(const packing& p, const layout& l, gltf_format format, block_writer& out) {
  json_writer j(out, format == gltf_format::text);
  const bool geometry = !p.spheres.empty();
  j.begin_object();
  if (geometry) {
    j.key("accessors");
    j.begin_array();
    for (int view = 0; view < 2; ++view) {
      j.begin_object();
      j.member("bufferView", view);
      j.member("componentType", component_float);
      j.member("count", l.geometry.positions.size() / 3);
      if (view == 0) {
        std::array<double, 3> low = {1, 1, 1}, high = {-1, -1, -1};
        for (std::size_t i = 0; i < l.geometry.positions.size(); ++i) {
          low[i % 3] = std::min<double>(low[i % 3], l.geometry.positions[i]);
          high[i % 3] = std::max<double>(high[i % 3], l.geometry.positions[i]);
        }
        j.array_member("max", {high[0], high[1], high[2]});
        j.array_member("min", {low[0], low[1], low[2]});
      }
      j.member("type", std::string_view("VEC3"));
      j.end_object();
    }
    j.begin_object();
    j.member("bufferView", 2);
    j.member("componentType", component_unsigned_short);
    j.member("count", l.geometry.indices.size());
    j.member("type", std::string_view("SCALAR"));
    j.end_object();
    if (l.instanced) {
      // Each mesh's translations, then its scales: views 3 and 4 for the first mesh.
      for (std::size_t m = 0; m < l.mesh_spheres.size(); ++m) {
        for (std::size_t k = 0; k < 2; ++k) {
          j.begin_object();
          j.member("bufferView", 3 + 2 * m + k);
          j.member("componentType", component_float);
          j.member("count", l.mesh_spheres[m]);
          j.member("type", std::string_view("VEC3"));
          j.end_object();
        }
      }
    }
    j.end_array();
  }

  j.key("asset");
  j.begin_object();
  j.member("generator", std::string_view("povvesk-export " POVVESK_VERSION));
  j.member("version", std::string_view("2.0"));
  j.end_object();

  if (geometry) {
    const auto view = [&](std::size_t offset, std::size_t length, int target) {
      j.begin_object();
      j.member("buffer", 0);
      j.member("byteLength", length);
      if (offset > 0) j.member("byteOffset", offset);
      if (target != 0) j.member("target", target);
      j.end_object();
    };
    j.key("bufferViews");
    j.begin_array();
    view(0, l.vertex_bytes, target_array);
    view(l.normals_at, l.vertex_bytes, target_array);
    view(l.indices_at, l.index_bytes, target_element_array);
    if (l.instanced) {
      // Instance attributes are read by the extension, not bound as vertex arrays.
      for (std::size_t m = 0; m < l.mesh_spheres.size(); ++m) {
        const std::size_t bytes = l.mesh_spheres[m] * 3 * sizeof(float);
        view(l.instances_at[m], bytes, 0);
        view(l.instances_at[m] + bytes, bytes, 0);
      }
    }
    j.end_array();

    j.key("buffers");
    j.begin_array();
    j.begin_object();
    j.member("byteLength", l.buffer_bytes);
    if (format == gltf_format::text) {
      j.key("uri");
      j.begin_string();
      j.raw().put("data:application/octet-stream;base64,");
      base64_sink encoded(j.raw());
      write_buffer(p, l, encoded);
      encoded.finish();
      j.end_string();
    }
    j.end_object();
    j.end_array();

    if (l.instanced) {
      // Without the extension a tool would show each texture's one sphere at the centre:
      // one that cannot read it is told to refuse the file.
      for (const std::string_view list : {"extensionsRequired", "extensionsUsed"}) {
        j.key(list);
        j.begin_array();
        j.value(instancing);
        j.end_array();
      }
    }
  }

  j.key("materials");
  j.begin_array();
  for (std::size_t i = 0; i < p.textures.size(); ++i) {
    const texture& t = p.textures[i];
    j.begin_object();
    j.member("name", std::string_view("veskTex" + std::to_string(i + 1)));
    j.key("pbrMetallicRoughness");
    j.begin_object();
    const std::array<double, 3> rgb = {std::clamp(t.red, 0.0, 1.0), std::clamp(t.green, 0.0, 1.0),
                                       std::clamp(t.blue, 0.0, 1.0)};
    if (!(is_default(rgb[0], 1) && is_default(rgb[1], 1) && is_default(rgb[2], 1))) {
      j.array_member("baseColorFactor", {rgb[0], rgb[1], rgb[2], 1.0});
    }
    j.member("metallicFactor", 0.0);
    const double roughness = roughness_of(t);
    if (!is_default(roughness, 1)) j.member("roughnessFactor", roughness);
    j.end_object();
    j.end_object();
  }
  j.end_array();

  if (geometry) {
    j.key("meshes");
    j.begin_array();
    for (const int texture : l.mesh_textures) {
      j.begin_object();
      j.member("name", std::string_view("VeskObject veskTex" + std::to_string(texture + 1)));
      j.key("primitives");
      j.begin_array();
      j.begin_object();
      j.key("attributes");
      j.begin_object();
      j.member("NORMAL", 1);
      j.member("POSITION", 0);
      j.end_object();
      j.member("indices", 2);
      j.member("material", texture);
      j.member("mode", mode_triangles);
      j.end_object();
      j.end_array();
      j.end_object();
    }
    j.end_array();
  }

  j.key("nodes");
  j.begin_array();
  j.begin_object();
  const std::size_t children = l.instanced ? l.mesh_textures.size() : p.spheres.size();
  if (children > 0) {
    j.key("children");
    j.begin_array();
    for (std::size_t i = 1; i <= children; ++i) j.value(i);
    j.end_array();
  }
  j.member("name", std::string_view("Vesk"));
  j.end_object();
  if (l.instanced) {
    for (std::size_t m = 0; m < l.mesh_textures.size(); ++m) {
      j.begin_object();
      j.key("extensions");
      j.begin_object();
      j.key(instancing);
      j.begin_object();
      j.key("attributes");
      j.begin_object();
      j.member("SCALE", 4 + 2 * m);
      j.member("TRANSLATION", 3 + 2 * m);
      j.end_object();
      j.end_object();
      j.end_object();
      j.member("mesh", m);
      j.member("name", std::string_view("veskTex" + std::to_string(l.mesh_textures[m] + 1)));
      j.end_object();
    }
  } else {
    for (const sphere& s : p.spheres) {
      j.begin_object();
      j.member("mesh", l.mesh_of[static_cast<std::size_t>(s.texture)]);
      j.array_member("scale", {s.radius, s.radius, s.radius});
      const auto c = centre_of(s, p);
      j.array_member("translation", {tidy(c[0]), tidy(c[1]), tidy(c[2])});
      j.end_object();
    }
  }
  j.end_array();

  j.member("scene", 0);
  j.key("scenes");
  j.begin_array();
  j.begin_object();
  j.member("name", std::string_view("povvesk"));
  j.array_member("nodes", {0});
  j.end_object();
  j.end_array();
  j.end_object();
}

void put_u32(block_writer& out, std::size_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  const char bytes[4] = {static_cast<char>(u & 0xff), static_cast<char>(u >> 8 & 0xff),
                         static_cast<char>(u >> 16 & 0xff), static_cast<char>(u >> 24 & 0xff)};
  out.put(std::string_view(bytes, 4));
}

}  // namespace

double roughness_of(const texture& t) {
  if (!(t.specular > 0) || !(t.roughness > 0)) return 1.0;
  const double exponent = 1.0 / t.roughness;
  return std::clamp(std::sqrt(std::sqrt(2.0 / (exponent + 2.0))), 0.0, 1.0);
}

bool fits_instanced(const packing& p) {
  for (const sphere& s : p.spheres) {
    const auto c = centre_of(s, p);
    for (const double v : c) {
      if (!std::isfinite(static_cast<float>(v))) return false;
    }
    const auto r = static_cast<float>(s.radius);
    if (!(r > 0) || !std::isfinite(r)) return false;
  }
  return true;
}

void write_gltf(const packing& p, gltf_format format, gltf_nodes nodes, byte_sink& sink) {
  const layout l(p, nodes);
  if (format == gltf_format::text) {
    block_writer out(sink);
    write_json(p, l, format, out);
    out.put('\n');
    return;
  }
  // The GLB container: a header, the JSON chunk padded with blanks to a multiple of
  // four bytes, and the binary chunk, if there is a buffer, padded with zeros.
  counting_sink counter;
  {
    block_writer count(counter);
    write_json(p, l, format, count);
  }
  const std::size_t json_bytes = padded(counter.count);
  const std::size_t bin_bytes = padded(l.buffer_bytes);
  block_writer out(sink);
  out.put("glTF");
  put_u32(out, 2);
  put_u32(out, 12 + 8 + json_bytes + (bin_bytes > 0 ? 8 + bin_bytes : 0));
  put_u32(out, json_bytes);
  out.put("JSON");
  write_json(p, l, format, out);
  out.put(std::string(json_bytes - counter.count, ' '));
  if (bin_bytes > 0) {
    put_u32(out, bin_bytes);
    out.put(std::string_view("BIN\0", 4));
    out.flush();
    write_buffer(p, l, sink);
    sink.write("\0\0\0", bin_bytes - l.buffer_bytes);
  }
}

std::string write_gltf(const packing& p, gltf_format format, gltf_nodes nodes) {
  string_sink out;
  write_gltf(p, format, nodes, out);
  return std::move(out.bytes);
}

}  // namespace povvesk::exporter
