// The packing as glTF 2.0: one sphere mesh shared by every sphere, a node for each
// sphere with its translation and uniform scale (or, instanced, a node for each
// texture with the translations and scales of its spheres), and a material for each
// texture.
//
// Axes: glTF's X is the file's x, its Y the file's -y and its Z the file's -z, after
// the file's own centring translate. The file's y grows downwards and its z away from
// the viewer, as on the program's screen, so a glTF viewer's default view (along -Z,
// with +Y up) shows the packing as povvesk-render does. The map is a half turn about
// the x axis: nothing is mirrored.
//
// Materials: the base colour is the texture's rgb unchanged, since the example scenes
// render under assumed_gamma 1.0, where POV-Ray takes rgb as linear, as glTF's
// baseColorFactor is. The finish's highlight, of exponent 1 / roughness, becomes the
// glTF roughness of the same highlight width (see roughness_of); metalness is 0, as
// POV-Ray's finish is a plastic's. Ambient, diffuse and the specular amount have no
// glTF counterpart: the viewer's lights take their place.
#pragma once

#include <cstddef>
#include <string>

#include "export/include_reader.h"

namespace povvesk::exporter {

enum class gltf_format { binary, text };

// How the spheres become nodes: a node for each sphere (every glTF tool reads it), or
// one node for each texture that draws all its spheres at once through the extension
// EXT_mesh_gpu_instancing, a translation and a scale for each (three.js and recent
// tools read it, and draw a million spheres in a few calls).
enum class gltf_nodes { each_sphere, instanced };

// Where the bytes go, in order, a piece at a time.
class byte_sink {
 public:
  virtual ~byte_sink() = default;
  virtual void write(const char* data, std::size_t size) = 0;
};

// Writes the glTF (.glb bytes, or .gltf JSON with its buffer inside) of `p` to `out` as
// it makes it: neither the JSON nor the binary buffer is ever held whole.
void write_gltf(const packing& p, gltf_format format, gltf_nodes nodes, byte_sink& out);

// The same, all in one string (for the small packings of the tests).
std::string write_gltf(const packing& p, gltf_format format,
                       gltf_nodes nodes = gltf_nodes::each_sphere);

// Whether the instanced form holds `p`: each sphere's centre as floats finite and its
// radius as a float above 0. A file edited by hand may hold numbers beyond a float's
// range (the form with a node for each sphere keeps them as doubles).
bool fits_instanced(const packing& p);

// The glTF roughness for a POV-Ray finish: for a highlight of exponent n = 1 /
// roughness, the microfacet width alpha = sqrt(2 / (n + 2)) and glTF's roughness is
// sqrt(alpha). No specular highlight at all is roughness 1.
double roughness_of(const texture& t);

// How finely the sphere is cut: each of the six faces of a cube, pushed out onto the
// sphere, is a grid of this many squares a side, each cut along its shorter diagonal.
// Its flat triangles fall inside the true sphere by under half a pixel for a sphere
// 1080 pixels across, one that fills a full-HD screen.
inline constexpr int sphere_grid = 32;

}  // namespace povvesk::exporter
