// The model is built as tinygltf's objects and written by tinygltf: one buffer holds
// the unit sphere's positions, normals and triangle indices; each texture that a
// sphere uses has a mesh of that one geometry with the texture's material (glTF puts
// the material on the mesh, not on the node); every sphere is a node, a child of one
// node "Vesk", with its translation and scale.
//
// The sphere is a cube whose faces are pushed out onto the unit sphere, with only
// arithmetic and square roots, which every IEEE machine computes to the same bits: the
// web page's export, built as WebAssembly, writes the very bytes this command does.
#include "export/gltf_writer.h"

// The one file that compiles tinygltf's functions.
#define TINYGLTF_IMPLEMENTATION
#include "export/tinygltf.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>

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

template <typename T>
void append(std::vector<unsigned char>& out, const std::vector<T>& values) {
  const std::size_t at = out.size();
  out.resize(at + values.size() * sizeof(T));
  std::memcpy(out.data() + at, values.data(), values.size() * sizeof(T));
  out.resize((out.size() + 3) / 4 * 4, 0);  // the next view starts on a 4-byte boundary
}

void add_geometry(tinygltf::Model& m) {
  const sphere_geometry g = make_sphere();
  tinygltf::Buffer buffer;
  append(buffer.data, g.positions);
  const std::size_t normals_at = buffer.data.size();
  append(buffer.data, g.positions);
  const std::size_t indices_at = buffer.data.size();
  append(buffer.data, g.indices);
  const std::size_t vertex_bytes = g.positions.size() * sizeof(float);

  const auto view = [&](std::size_t offset, std::size_t length, int target) {
    tinygltf::BufferView v;
    v.buffer = 0;
    v.byteOffset = offset;
    v.byteLength = length;
    v.target = target;
    m.bufferViews.push_back(v);
  };
  view(0, vertex_bytes, TINYGLTF_TARGET_ARRAY_BUFFER);
  view(normals_at, vertex_bytes, TINYGLTF_TARGET_ARRAY_BUFFER);
  view(indices_at, g.indices.size() * sizeof(std::uint16_t), TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  m.buffers.push_back(std::move(buffer));

  for (int view_index = 0; view_index < 2; ++view_index) {
    tinygltf::Accessor a;
    a.bufferView = view_index;
    a.componentType = TINYGLTF_COMPONENT_TYPE_FLOAT;
    a.type = TINYGLTF_TYPE_VEC3;
    a.count = g.positions.size() / 3;
    if (view_index == 0) {
      a.minValues = {1, 1, 1};
      a.maxValues = {-1, -1, -1};
      for (std::size_t i = 0; i < g.positions.size(); ++i) {
        a.minValues[i % 3] = std::min<double>(a.minValues[i % 3], g.positions[i]);
        a.maxValues[i % 3] = std::max<double>(a.maxValues[i % 3], g.positions[i]);
      }
    }
    m.accessors.push_back(a);
  }
  tinygltf::Accessor indices;
  indices.bufferView = 2;
  indices.componentType = TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT;
  indices.type = TINYGLTF_TYPE_SCALAR;
  indices.count = g.indices.size();
  m.accessors.push_back(indices);
}

}  // namespace

double roughness_of(const texture& t) {
  if (!(t.specular > 0) || !(t.roughness > 0)) return 1.0;
  const double exponent = 1.0 / t.roughness;
  return std::clamp(std::sqrt(std::sqrt(2.0 / (exponent + 2.0))), 0.0, 1.0);
}

std::string write_gltf(const packing& p, gltf_format format) {
  tinygltf::Model m;
  m.asset.version = "2.0";
  m.asset.generator = "povvesk-export " POVVESK_VERSION;

  for (std::size_t i = 0; i < p.textures.size(); ++i) {
    const texture& t = p.textures[i];
    tinygltf::Material material;
    material.name = "veskTex" + std::to_string(i + 1);
    material.pbrMetallicRoughness.baseColorFactor = {std::clamp(t.red, 0.0, 1.0),
                                                     std::clamp(t.green, 0.0, 1.0),
                                                     std::clamp(t.blue, 0.0, 1.0), 1.0};
    material.pbrMetallicRoughness.metallicFactor = 0.0;
    material.pbrMetallicRoughness.roughnessFactor = roughness_of(t);
    m.materials.push_back(std::move(material));
  }

  tinygltf::Node vesk;
  vesk.name = "Vesk";
  if (!p.spheres.empty()) {
    add_geometry(m);
    // A mesh for each texture in use, in the order the spheres first use them.
    std::vector<int> mesh_of(p.textures.size(), -1);
    for (const sphere& s : p.spheres) {
      int& mesh = mesh_of[static_cast<std::size_t>(s.texture)];
      if (mesh < 0) {
        tinygltf::Primitive primitive;
        primitive.attributes = {{"POSITION", 0}, {"NORMAL", 1}};
        primitive.indices = 2;
        primitive.material = s.texture;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        tinygltf::Mesh sphere_mesh;
        sphere_mesh.name = "VeskObject veskTex" + std::to_string(s.texture + 1);
        sphere_mesh.primitives.push_back(primitive);
        mesh = static_cast<int>(m.meshes.size());
        m.meshes.push_back(std::move(sphere_mesh));
      }
      tinygltf::Node node;
      node.mesh = mesh;
      node.translation = {tidy(s.x + p.shift_x), tidy(-(s.y + p.shift_y)),
                          tidy(-(s.z + p.shift_z))};
      node.scale = {s.radius, s.radius, s.radius};
      vesk.children.push_back(static_cast<int>(m.nodes.size()) + 1);
      m.nodes.push_back(std::move(node));
    }
  }
  m.nodes.insert(m.nodes.begin(), std::move(vesk));

  tinygltf::Scene scene;
  scene.name = "povvesk";
  scene.nodes = {0};
  m.scenes.push_back(scene);
  m.defaultScene = 0;

  std::ostringstream out;
  tinygltf::TinyGLTF gltf;
  if (!gltf.WriteGltfSceneToStream(&m, out, format == gltf_format::text,
                                   format == gltf_format::binary)) {
    return {};
  }
  return std::move(out).str();
}

}  // namespace povvesk::exporter
