// The include file read back (the golden files, edited copies of them that must
// fail at a named line) and the glTF written from it, read again by tinygltf's own
// loader: the spheres where the file puts them, the materials, and the shared sphere's
// geometry checked for what a viewer needs (unit normals, outward winding, a closed
// surface, fine enough to look round).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "export/gltf_writer.h"
#include "export/include_reader.h"
#include "export/tinygltf.h"
#include "tests/files.h"

namespace povvesk::exporter {
namespace {

// Gives the whole text of a file in the directory that POVVESK_TEST_DATA names at compile time.
// The tests alter copies of it in memory, so one golden file can serve many cases.
std::string golden(const std::string& name) {
  return testing::read_file(std::string(POVVESK_TEST_DATA) + "/" + name);
}

// `text` with the first `from` replaced by `to` (which must be there).
std::string edited(std::string text, const std::string& from, const std::string& to) {
  // Only the first match is changed, so `from` has to be long enough to single out its place. When
  // it is not there the test is marked as failed and the text comes back unaltered; EXPECT rather
  // than ASSERT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// The first `n` lines of `text`, each with its line end.
std::string first_lines(const std::string& text, int n) {
  std::size_t at = 0;
  // Each round steps to just past the next line end, so `at` is the start of the following line.
  // `n` must not be above the number of line ends in `text`: npos + 1 is 0, and the search would
  // start over from the top.
  for (int i = 0; i < n; ++i) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}

TEST(IncludeReader, ReadsTheWorkedExampleInBothDialects) {
  // The dialect numbers run against the version in the file names: worked-2.0.inc reads as dialect
  // 1 and worked-1.0.inc as dialect 2.
  for (const auto& [name, dialect] :
       std::vector<std::pair<std::string, int>>{{"worked-2.0.inc", 1}, {"worked-1.0.inc", 2}}) {
    SCOPED_TRACE(name);
    const std::string text = golden(name);
    // Files written on MS-DOS end their lines with CR LF.
    std::string dos;
    for (char ch : text) dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    // Both forms must give the same values, so a CR may not stick to the last word of a line or
    // count as a stray character.
    for (const std::string& t : {text, dos}) {
      const packing p = read_include_file(t);
      EXPECT_EQ(p.dialect, dialect);
      ASSERT_EQ(p.textures.size(), 1u);
      EXPECT_EQ(p.textures[0].red, 0.75);
      EXPECT_EQ(p.textures[0].green, 0.5);
      EXPECT_EQ(p.textures[0].blue, 0.25);
      // Compared without a tolerance, though 0.8 has no exact binary form: the reader has to
      // arrive at the same double that the compiler makes of the literal.
      EXPECT_EQ(p.textures[0].specular, 0.8);
      EXPECT_EQ(p.textures[0].roughness, 0.01);
      ASSERT_EQ(p.spheres.size(), 2u);
      EXPECT_EQ(std::tie(p.spheres[0].x, p.spheres[0].y, p.spheres[0].z, p.spheres[0].radius),
                std::make_tuple(300.5, 203.0, 0.0, 75.0));
      EXPECT_EQ(std::tie(p.spheres[1].x, p.spheres[1].y, p.spheres[1].z, p.spheres[1].radius),
                std::make_tuple(403.0, 203.0, 0.0, 27.5));
      EXPECT_EQ(std::tie(p.shift_x, p.shift_y, p.shift_z), std::make_tuple(-328.0, -203.0, 0.0));
      // The file writes the z shift as -0. Since -0.0 == 0.0, the comparison above passes with
      // either sign, and only signbit shows that the minus survived the reading.
      EXPECT_TRUE(std::signbit(p.shift_z));
    }
  }
}

TEST(IncludeReader, ReadsTheDeepPackingsTexturesInTurn) {
  const packing p2 = read_include_file(golden("deep-2.0.inc"));
  const packing p1 = read_include_file(golden("deep-1.0.inc"));
  ASSERT_EQ(p2.spheres.size(), 30u);
  ASSERT_EQ(p1.spheres.size(), 30u);
  EXPECT_EQ(p2.textures.size(), 12u);
  EXPECT_EQ(p1.textures.size(), 12u);
  const sphere& s = p2.spheres[2];  // the third object line
  EXPECT_EQ(std::tie(s.x, s.y, s.z, s.radius), std::make_tuple(316.815, 147.046, 79.1109, 10.3101));
  // The texture is an index from 0 into `textures`, while the names in the file count from 1:
  // index 2 is the one declared as veskTex3.
  EXPECT_EQ(s.texture, 2);
  EXPECT_EQ(p2.textures[2].red, 0.559709);
  EXPECT_EQ(p2.textures[2].blue, 0.383648);
  for (std::size_t i = 0; i < 30; ++i) {
    // The textures are handed out in rotation, so sphere 11 has texture 11, sphere 12 is back at 0
    // and sphere 29, the last, has 5.
    EXPECT_EQ(p2.spheres[i].texture, static_cast<int>(i % 12));
    EXPECT_EQ(p1.spheres[i].texture, static_cast<int>(i % 12));
  }
  // The 1.0 dialect's last sphere: "scale <   11.72 ...> translate <   333.8    147.2    32.18>".
  EXPECT_EQ(std::tie(p1.spheres[29].x, p1.spheres[29].z, p1.spheres[29].radius),
            std::make_tuple(333.8, 32.18, 11.72));
  EXPECT_EQ(std::tie(p1.shift_x, p1.shift_y, p1.shift_z),
            std::make_tuple(-342.846, -166.165, -55.7846));
}

TEST(IncludeReader, TexturesAlteredByHandStillRead) {
  // The edits build on each other: a live normal statement in place of the commented one, an extra
  // word and a double space in the finish, and blanks inside the colour's brackets. None of them
  // may stop the reader or shift a value.
  std::string text = edited(golden("worked-2.0.inc"), "  // normal { wrinkles, bumps, etc. }",
                            "  normal { bumps 0.4 scale 0.2 }");
  text = edited(text, "specular 0.8 roughness 0.01", "specular 0.5  roughness 0.05 metallic");
  text = edited(text, "color rgb <0.75,0.5,0.25>", "color rgb < 0.1, 0.2 ,0.3 >");
  const packing p = read_include_file(text);
  EXPECT_EQ(std::tie(p.textures[0].red, p.textures[0].green, p.textures[0].blue),
            std::make_tuple(0.1, 0.2, 0.3));
  EXPECT_EQ(p.textures[0].specular, 0.5);
  EXPECT_EQ(p.textures[0].roughness, 0.05);
  // Both spheres come after the texture in the file, so finding them shows that the reader found
  // its way out of the altered block.
  EXPECT_EQ(p.spheres.size(), 2u);
}

TEST(IncludeReader, AnEmptyPackingHasNoSpheres) {
  // What a placement that gave up before its first sphere writes.
  std::string text = golden("worked-2.0.inc");
  // The line end goes with the line, so that no blank line is left among the objects.
  text = edited(text,
                "    object { VeskObject scale <75, 75, 75> translate <300.5, 203, 0> texture "
                "{veskTex1 } }\n",
                "");
  text = edited(text,
                "    object { VeskObject scale <27.5, 27.5, 27.5> translate <403, 203, 0> texture "
                "{veskTex1 } }\n",
                "");
  text = edited(text, "translate <-328, -203, -0>", "translate <-8.5e+09, -8.5e+09, -8.5e+09>");
  // The count has to follow the edits above, since the reader rejects a file whose count differs
  // from the spheres it holds.
  text = edited(text, "Objects generated :     2", "Objects generated :     0");
  const packing p = read_include_file(text);
  EXPECT_TRUE(p.spheres.empty());
  EXPECT_EQ(p.shift_x, -8.5e9);
}

// One text that must be refused. `what` labels the case in the test's output, `line` is the
// expected line counted from 1, and `says` need only be a part of the error's message.
struct bad_file {
  const char* what;
  std::string text;
  int line;
  const char* says;
};

TEST(IncludeReader, ABadFileIsAnErrorAtItsLine) {
  const std::string v2 = golden("worked-2.0.inc"), v1 = golden("deep-1.0.inc");
  const std::string sphere2 = "scale <27.5, 27.5, 27.5> translate <403, 203, 0>";
  const std::vector<bad_file> cases = {
      {"empty", "", 1, "the file is empty"},
      {"a scene of one's own", "#include \"colors.inc\"\nsphere { 0, 1 }\n", 1,
       "not an include file written by povvesk"},
      {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0", 10), 1, "not an include file"},
      {"cut inside a texture", first_lines(v2, 8), 8, "cut short"},
      {"cut among the spheres", first_lines(v2, 25), 25, "cut short"},
      {"cut before the settings", first_lines(v2, 36), 36, "Max Radius"},
      {"cut inside the last line", v2.substr(0, v2.size() - 3), 50, "no line end"},
      {"cut inside the 1.0 bounding box", first_lines(v1, 120), 120, "cut short"},
      {"a radius that is no number",
       edited(v2, sphere2, "scale <27.5, 2x.5, 27.5> translate <0, 0, 0>"), 26,
       "\"2x.5\" is not a number"},
      {"a centre that is nan",
       edited(v2, sphere2, "scale <27.5, 27.5, 27.5> translate <403, nan, 0>"), 26,
       "\"nan\" is not a number"},
      {"a huge number", edited(v2, "translate <403, 203, 0>", "translate <403, 1e999, 0>"), 26,
       "\"1e999\" is not a number"},
      {"a colour that is no number", edited(v2, "<0.75,0.5,0.25>", "<0.75,0.5.5,0.25>"), 7,
       "\"0.5.5\" is not a number"},
      {"a 1.0 colour without its green",
       edited(v1, "color red 0.969939 green 0.976348", "color red 0.969939 0.976348"), 6,
       "expected \"green\""},
      {"a scale not the same on every axis",
       edited(v2, sphere2, "scale <27.5, 27.5, 20> translate <403, 203, 0>"), 26, "not a sphere"},
      {"a radius of 0", edited(v2, sphere2, "scale <0, 0, 0> translate <403, 203, 0>"), 26,
       "not above 0"},
      {"an undeclared texture",
       edited(v2, "403, 203, 0> texture {veskTex1 }", "403, 203, 0> texture {veskTex2 }"), 26,
       "veskTex2 is not declared"},
      {"a count that is not the spheres'",
       edited(v2, "Objects generated :     2", "Objects generated :     3"), 34,
       "counts 3 objects but holds 2"},
      {"a count past every integer",
       edited(v2, "Objects generated :     2", "Objects generated :     1e300"), 34,
       "counts 1e+300 objects but holds 2"},
      {"a centre that the translate moves past the largest number",
       edited(edited(v2, "translate <403, 203, 0>", "translate <1.7e308, 203, 0>"),
              "translate <-328, -203, -0>", "translate <1.7e308, -203, -0>"),
       27, "beyond the largest number"},
      {"a stray line among the spheres",
       edited(v2, "    translate <-328", "    sphere { 0, 1 }\n    translate <-328"), 27,
       "not a line of a povvesk include file"},
      {"VeskObject not the unit sphere", edited(v2, "sphere { <0, 0, 0> 1.0 }", "box { -1, 1 }"),
       20, "not povvesk's unit sphere"},
      {"a texture without its colour", edited(v2, "    color rgb <0.75,0.5,0.25>\n", ""), 5,
       "veskTex1 has no colour"},
      {"textures out of turn", edited(v1, "#declare veskTex2  =", "#declare veskTex3  ="), 11,
       "veskTex3 is declared where veskTex2 should be"},
      {"a union closed as a composite", edited(v2, "} // Vesk union", "} // Vesk composite"), 29,
       "expected } // Vesk union"},
  };
  for (const bad_file& c : cases) {
    SCOPED_TRACE(c.what);
    // Only read_error is caught. An exception of another type leaves the loop, and gtest reports
    // it as a failure of the whole test.
    try {
      read_include_file(c.text);
      // Reached only when the reader accepted the text.
      ADD_FAILURE() << "read without an error";
    } catch (const read_error& e) {
      EXPECT_EQ(e.line, c.line) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// `text` read through file_lines from an unnamed temporary file, `block` bytes a read.
packing read_through_file(const std::string& text, std::size_t block) {
  std::FILE* f = std::tmpfile();
  EXPECT_NE(f, nullptr);
  if (f == nullptr) return {};
  EXPECT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
  // file_lines is given the bare descriptor and cannot see bytes still held in stdio's buffer, so
  // they are flushed first. The rewind then puts the descriptor back at the start; without it the
  // reading would begin at the end of the file.
  std::fflush(f);
  std::rewind(f);
  file_lines lines(fileno(f), block);
  try {
    // The packing is complete before the file is closed, and closing it also removes it, as it
    // came from tmpfile.
    packing p = read_include_file(lines);
    std::fclose(f);
    return p;
  } catch (...) {
    // Errors close the file too, then go on unchanged, so that a caller can check the line and
    // message of a read_error.
    std::fclose(f);
    throw;
  }
}

TEST(IncludeReader, AFileReadInBlocksIsTheSamePacking) {
  // Blocks of one byte, of a few (lines cut anywhere, CR and LF apart), and larger than
  // the file; the packing is the one read from the whole text.
  std::string dos;
  for (char ch : golden("deep-1.0.inc"))
    dos += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  // One file of each dialect, the 1.0 one with CR LF, so that small blocks also part a CR from its
  // LF.
  for (const std::string& text : {golden("deep-2.0.inc"), dos}) {
    const packing whole = read_include_file(text);
    for (const std::size_t block : {1u, 7u, 100u, 1u << 16}) {
      SCOPED_TRACE(block);
      const packing p = read_through_file(text, block);
      EXPECT_EQ(p.dialect, whole.dialect);
      ASSERT_EQ(p.spheres.size(), whole.spheres.size());
      for (std::size_t i = 0; i < p.spheres.size(); ++i) {
        const sphere &a = p.spheres[i], &b = whole.spheres[i];
        // Exact equality, because a number cut by the end of a block must be joined up before it
        // is converted: at 7 bytes a read, most object lines arrive in many pieces.
        EXPECT_EQ(std::tie(a.x, a.y, a.z, a.radius, a.texture),
                  std::tie(b.x, b.y, b.z, b.radius, b.texture));
      }
      ASSERT_EQ(p.textures.size(), whole.textures.size());
      EXPECT_EQ(p.textures.back().red, whole.textures.back().red);
      EXPECT_EQ(std::tie(p.shift_x, p.shift_y, p.shift_z),
                std::tie(whole.shift_x, whole.shift_y, whole.shift_z));
    }
  }
  // The file's ends, as from a text: nothing at all, and a last line without its end.
  const std::string cut = golden("worked-2.0.inc").substr(0, golden("worked-2.0.inc").size() - 1);
  for (const auto& [text, line, says] :
       {std::tuple<std::string, int, std::string>{"", 1, "the file is empty"},
        {cut, 50, "the last line has no line end"}}) {
    for (const std::size_t block : {1u, 64u}) {
      try {
        read_through_file(text, block);
        ADD_FAILURE() << says << ": read without an error";
      } catch (const read_error& e) {
        EXPECT_EQ(e.line, line) << e.what();
        EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
      }
    }
  }
}

// The glTF read back by tinygltf's loader.
tinygltf::Model load(const std::string& bytes, gltf_format format) {
  tinygltf::TinyGLTF loader;
  tinygltf::Model model;
  std::string error, warning;
  // The two formats have separate entry points in tinygltf, both reading from memory.
  const bool ok =
      format == gltf_format::binary
          ? loader.LoadBinaryFromMemory(&model, &error, &warning,
                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                        static_cast<unsigned>(bytes.size()))
          : loader.LoadASCIIFromString(&model, &error, &warning, bytes.data(),
                                       static_cast<unsigned>(bytes.size()), "");
  // A failed load does not stop the test here, and the model may then be empty. Callers therefore
  // assert the sizes they rely on before they index into it.
  EXPECT_TRUE(ok) << error;
  // The loader can succeed and still complain, so a warning counts as a failure as well.
  EXPECT_EQ(warning, "");
  return model;
}

TEST(GltfWriter, PlacesTheWorkedExampleAsPovvesRenderShowsIt) {
  for (const gltf_format format : {gltf_format::binary, gltf_format::text}) {
    const std::string bytes = write_gltf(read_include_file(golden("worked-2.0.inc")), format);
    // Binary glTF opens with the four characters glTF. The text form opens with a brace, a line
    // end and two blanks, which is indented JSON and again four characters.
    EXPECT_EQ(bytes.substr(0, 4), format == gltf_format::binary ? "glTF" : "{\n  ");
    const tinygltf::Model m = load(bytes, format);
    ASSERT_EQ(m.scenes.size(), 1u);
    // Node 0 is the scene's only root, and the spheres hang below it as nodes 1 and 2.
    ASSERT_EQ(m.scenes[0].nodes, std::vector<int>{0});
    const tinygltf::Node& vesk = m.nodes[0];
    EXPECT_EQ(vesk.name, "Vesk");
    // The root carries no transform: the centring is already worked into each sphere's own
    // translation.
    EXPECT_TRUE(vesk.translation.empty() && vesk.rotation.empty() && vesk.scale.empty());
    ASSERT_EQ(vesk.children, (std::vector<int>{1, 2}));
    // Centred by the file's translate <-328, -203, -0>; both spheres lie on the
    // file's y = 203 and z = 0, so on glTF's Y = 0 and Z = 0.
    EXPECT_EQ(m.nodes[1].translation, (std::vector<double>{-27.5, 0, 0}));
    EXPECT_EQ(m.nodes[1].scale, (std::vector<double>{75, 75, 75}));
    // 403 - 328 = 75, and 300.5 - 328 = -27.5 for the first sphere. The centres are 102.5 apart,
    // which is 75 + 27.5, so the two spheres touch.
    EXPECT_EQ(m.nodes[2].translation, (std::vector<double>{75, 0, 0}));
    EXPECT_EQ(m.nodes[2].scale, (std::vector<double>{27.5, 27.5, 27.5}));
    // 0 + -0 is 0, and turning z over makes it -0. The vector comparison above cannot tell the two
    // apart, so the sign is checked separately: the file should say plain 0.
    EXPECT_FALSE(std::signbit(m.nodes[1].translation[2]));
    // Spheres of one texture share a mesh of radius 1, and the node's scale gives each its size.
    EXPECT_EQ(m.nodes[1].mesh, m.nodes[2].mesh);
    ASSERT_EQ(m.materials.size(), 1u);
    const tinygltf::Material& material = m.materials[0];
    EXPECT_EQ(material.name, "veskTex1");
    EXPECT_EQ(material.pbrMetallicRoughness.baseColorFactor,
              (std::vector<double>{0.75, 0.5, 0.25, 1}));
    // The metallic factor is 1 in glTF when left out, so a matt or glossy plastic look needs the 0
    // written.
    EXPECT_EQ(material.pbrMetallicRoughness.metallicFactor, 0);
    // Highlight exponent 100: alpha = sqrt(2 / 102) = 0.14003, roughness its root.
    EXPECT_NEAR(material.pbrMetallicRoughness.roughnessFactor, 0.37420, 5e-5);
  }
}

TEST(GltfWriter, MapsTheAxesAndTexturesOfADeepPacking) {
  const tinygltf::Model m =
      load(write_gltf(read_include_file(golden("deep-2.0.inc")), gltf_format::binary),
           gltf_format::binary);
  // The root and 30 spheres, so sphere i of the packing is node i + 1.
  ASSERT_EQ(m.nodes.size(), 31u);
  EXPECT_EQ(m.materials.size(), 12u);
  // In glTF the material belongs to the mesh's primitive, not to the node, so each of the 12
  // textures needs a mesh of its own.
  EXPECT_EQ(m.meshes.size(), 12u);
  // The third sphere: translate <316.815, 147.046, 79.1109>, centred by
  // <-342.846, -166.165, -55.7846>, then y and z turned over.
  const tinygltf::Node& third = m.nodes[3];
  EXPECT_NEAR(third.translation[0], -26.031, 1e-9);
  // -(147.046 - 166.165) = 19.119. Changing the signs of y and z together is a half turn about the
  // x axis.
  EXPECT_NEAR(third.translation[1], 19.119, 1e-9);
  EXPECT_NEAR(third.translation[2], -23.3263, 1e-9);
  // The radius is not part of any sum, so it must come through to the last digit.
  EXPECT_EQ(third.scale[0], 10.3101);
  const tinygltf::Mesh& mesh = m.meshes[static_cast<std::size_t>(third.mesh)];
  EXPECT_EQ(m.materials[static_cast<std::size_t>(mesh.primitives[0].material)].name, "veskTex3");
  // Every mesh is the one geometry: the same accessors.
  for (const tinygltf::Mesh& each : m.meshes) {
    // Equal accessor indices mean that the vertices are stored once, however many textures there
    // are.
    EXPECT_EQ(each.primitives[0].attributes, mesh.primitives[0].attributes);
    EXPECT_EQ(each.primitives[0].indices, mesh.primitives[0].indices);
  }
}

TEST(GltfWriter, ASphereFarOutKeepsItsPlace) {
  // Near the largest double the rounding to millionths would overflow to infinity,
  // which JSON cannot hold.
  packing p;
  p.dialect = 1;
  p.textures.push_back({0.5, 0.5, 0.5, 0.8, 0.01});
  // The fields are x, y, z, radius and texture. 1e303 times a million is 1e309, past the largest
  // double of about 1.8e308, so such a value has to skip the rounding.
  p.spheres.push_back({1e303, -1e303, 5, 2, 0});
  for (const gltf_format format : {gltf_format::binary, gltf_format::text}) {
    const tinygltf::Model m = load(write_gltf(p, format), format);
    ASSERT_EQ(m.nodes.size(), 2u);
    EXPECT_EQ(m.nodes[1].translation, (std::vector<double>{1e303, 1e303, -5}));
  }
}

TEST(GltfWriter, AnEmptyPackingIsAnEmptyScene) {
  packing p;
  p.dialect = 1;
  p.textures.push_back({0.5, 0.5, 0.5, 0.8, 0.01});
  // Both ways of laying out nodes have to come down to the same bare scene.
  for (const gltf_nodes nodes : {gltf_nodes::each_sphere, gltf_nodes::instanced}) {
    for (const gltf_format format : {gltf_format::binary, gltf_format::text}) {
      const tinygltf::Model m = load(write_gltf(p, format, nodes), format);
      ASSERT_EQ(m.nodes.size(), 1u);
      EXPECT_TRUE(m.nodes[0].children.empty());
      EXPECT_TRUE(m.meshes.empty());
      // glTF does not allow a buffer of no bytes, so without geometry there must be no buffer at
      // all.
      EXPECT_TRUE(m.buffers.empty());
      // The instancing extension may be named only when a node uses it, and here none does, even
      // in the instanced form.
      EXPECT_TRUE(m.extensionsUsed.empty());
      // The declared texture still becomes a material, though no sphere wears it.
      EXPECT_EQ(m.materials.size(), 1u);
    }
  }
}

// The floats of a VEC3 float accessor.
std::vector<float> vec3_floats(const tinygltf::Model& m, int accessor) {
  // at() throws on an index out of range, so a wrong accessor number fails the test instead of
  // reading stray memory.
  const tinygltf::Accessor& a = m.accessors.at(static_cast<std::size_t>(accessor));
  const tinygltf::BufferView& v = m.bufferViews.at(static_cast<std::size_t>(a.bufferView));
  EXPECT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
  EXPECT_EQ(a.type, TINYGLTF_TYPE_VEC3);
  // `count` counts vectors, not floats. The view must hold exactly these and be tightly packed: 3
  // spheres take 3 * 3 * 4 = 36 bytes.
  EXPECT_EQ(v.byteLength, a.count * 3 * sizeof(float));
  // The view's offset is counted from the start of the buffer and the accessor's from the start of
  // the view, so the two add up.
  const auto* data = reinterpret_cast<const float*>(
      m.buffers.at(static_cast<std::size_t>(v.buffer)).data.data() + v.byteOffset + a.byteOffset);
  return std::vector<float>(data, data + a.count * 3);
}

TEST(GltfWriter, InstancedANodeForEachTextureHoldsItsSpheres) {
  // 30 spheres in 12 textures in turn: texture t has spheres t, t + 12 and, for the
  // first six, t + 24.
  const packing p = read_include_file(golden("deep-2.0.inc"));
  for (const gltf_format format : {gltf_format::binary, gltf_format::text}) {
    SCOPED_TRACE(format == gltf_format::binary ? "binary" : "text");
    const tinygltf::Model m = load(write_gltf(p, format, gltf_nodes::instanced), format);
    EXPECT_EQ(m.extensionsUsed, std::vector<std::string>{"EXT_mesh_gpu_instancing"});
    // Required as well as used: a viewer that passed over the extension would draw one unit sphere
    // at the origin for each texture.
    EXPECT_EQ(m.extensionsRequired, std::vector<std::string>{"EXT_mesh_gpu_instancing"});
    ASSERT_EQ(m.nodes.size(), 13u);
    EXPECT_EQ(m.nodes[0].name, "Vesk");
    ASSERT_EQ(m.nodes[0].children.size(), 12u);
    std::size_t spheres = 0;
    for (int t = 0; t < 12; ++t) {
      SCOPED_TRACE(t);
      const tinygltf::Node& node = m.nodes[static_cast<std::size_t>(m.nodes[0].children[t])];
      // Instances are placed within their node's space, so a transform on the node would move all
      // of its spheres a second time.
      EXPECT_TRUE(node.translation.empty() && node.scale.empty());
      const tinygltf::Mesh& mesh = m.meshes.at(static_cast<std::size_t>(node.mesh));
      // The children stand in the order of the textures, which lets t serve as node, material and
      // texture index alike.
      EXPECT_EQ(mesh.primitives.at(0).material, t);
      const tinygltf::Value& attributes =
          node.extensions.at("EXT_mesh_gpu_instancing").Get("attributes");
      // The extension's attributes hold accessor numbers, just as a primitive's attributes do.
      const std::vector<float> at = vec3_floats(m, attributes.Get("TRANSLATION").GetNumberAsInt());
      const std::vector<float> scale = vec3_floats(m, attributes.Get("SCALE").GetNumberAsInt());
      // Six textures with 3 spheres and six with 2 make 18 + 12 = 30.
      const std::size_t count = t < 6 ? 3 : 2;
      ASSERT_EQ(at.size(), 3 * count);
      ASSERT_EQ(scale.size(), 3 * count);
      for (std::size_t k = 0; k < count; ++k) {
        // The sphere's centre in glTF's axes and its radius, each to the nearest float.
        const sphere& s = p.spheres[static_cast<std::size_t>(t) + 12 * k];
        // The sum is taken in double and rounded to float once. Rounding the centre and the shift
        // first could give a different last bit, and this comparison is exact.
        EXPECT_EQ(at[3 * k], static_cast<float>(s.x + p.shift_x));
        EXPECT_EQ(at[3 * k + 1], static_cast<float>(-(s.y + p.shift_y)));
        EXPECT_EQ(at[3 * k + 2], static_cast<float>(-(s.z + p.shift_z)));
        for (int axis = 0; axis < 3; ++axis) {
          EXPECT_EQ(scale[3 * k + axis], static_cast<float>(s.radius));
        }
      }
      spheres += at.size() / 3;
    }
    // With the counts for each texture this shows that no sphere is lost or written twice.
    EXPECT_EQ(spheres, p.spheres.size());
  }
  // The third sphere, as in the form with a node a sphere (-26.031, 19.119, -23.3263).
  const tinygltf::Model m =
      load(write_gltf(p, gltf_format::binary, gltf_nodes::instanced), gltf_format::binary);
  // Node 3 is the node of texture 2, whose first instance is sphere 2.
  const std::vector<float> third = vec3_floats(m, m.nodes[3]
                                                      .extensions.at("EXT_mesh_gpu_instancing")
                                                      .Get("attributes")
                                                      .Get("TRANSLATION")
                                                      .GetNumberAsInt());
  // A wider tolerance than in the form with a node a sphere: floats near 26 lie about 2e-6 apart.
  EXPECT_NEAR(third[0], -26.031, 1e-4);
  EXPECT_NEAR(third[1], 19.119, 1e-4);
  EXPECT_NEAR(third[2], -23.3263, 1e-4);
}

TEST(GltfWriter, InstancedHoldsOnlyWhatFloatsHold) {
  packing p;
  p.dialect = 1;
  p.textures.push_back({0.5, 0.5, 0.5, 0.8, 0.01});
  EXPECT_TRUE(fits_instanced(p));  // no sphere at all
  p.spheres.push_back({300, 200, 0, 20, 0});
  EXPECT_TRUE(fits_instanced(p));
  // The largest float is about 3.4e38, so 1e39 and -1e300 do not fit as a centre or radius. A
  // radius of 1e-50 fails at the other end: it would round to 0 and leave a sphere of no size.
  for (const sphere& beyond : {sphere{1e39, 0, 0, 1, 0}, sphere{0, -1e300, 0, 1, 0},
                               sphere{0, 0, 0, 1e39, 0}, sphere{0, 0, 0, 1e-50, 0}}) {
    // A fresh copy for each case, so that one unfit sphere beside a good one is enough for a no.
    packing q = p;
    q.spheres.push_back(beyond);
    EXPECT_FALSE(fits_instanced(q)) << beyond.x << " " << beyond.y << " " << beyond.radius;
  }
}

TEST(GltfWriter, FinishesMapToRoughness) {
  // Exponent n = 1 / roughness; glTF roughness (2 / (n + 2)) ^ (1/4).
  EXPECT_NEAR(roughness_of({0, 0, 0, 0.8, 0.05}), 0.54910, 5e-5);  // n = 20
  EXPECT_NEAR(roughness_of({0, 0, 0, 0.8, 1.0}), 0.90360, 5e-5);   // n = 1
  // The specular amount is looked at first: with a highlight, a roughness of 0.01 would give
  // 0.37420.
  EXPECT_EQ(roughness_of({0, 0, 0, 0.0, 0.01}), 1.0);              // no highlight
}

TEST(GltfWriter, TheSphereIsClosedRoundAndFacesOutwards) {
  const tinygltf::Model m =
      load(write_gltf(read_include_file(golden("worked-1.0.inc")), gltf_format::binary),
           gltf_format::binary);
  // One mesh is enough to look at, as the meshes share their geometry.
  const tinygltf::Primitive& primitive = m.meshes[0].primitives[0];
  // The walk below takes the indices three at a time, which is right only for a plain list of
  // triangles.
  ASSERT_EQ(primitive.mode, TINYGLTF_MODE_TRIANGLES);
  const auto floats = [&](int accessor) {
    const tinygltf::Accessor& a = m.accessors[static_cast<std::size_t>(accessor)];
    const tinygltf::BufferView& v = m.bufferViews[static_cast<std::size_t>(a.bufferView)];
    EXPECT_EQ(a.componentType, TINYGLTF_COMPONENT_TYPE_FLOAT);
    const auto* data = reinterpret_cast<const float*>(
        m.buffers[static_cast<std::size_t>(v.buffer)].data.data() + v.byteOffset + a.byteOffset);
    return std::vector<float>(data, data + a.count * 3);
  };
  const std::vector<float> positions = floats(primitive.attributes.at("POSITION"));
  const std::vector<float> normals = floats(primitive.attributes.at("NORMAL"));
  const tinygltf::Accessor& ia = m.accessors[static_cast<std::size_t>(primitive.indices)];
  // The indices are read as 16-bit numbers below, so any other type has to stop the test here.
  ASSERT_EQ(ia.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT);
  const tinygltf::BufferView& iv = m.bufferViews[static_cast<std::size_t>(ia.bufferView)];
  const auto* index_data =
      reinterpret_cast<const std::uint16_t*>(m.buffers[0].data.data() + iv.byteOffset);
  const std::vector<std::uint16_t> indices(index_data, index_data + ia.count);

  // On a unit sphere about the origin the outward normal at a point has the same coordinates as
  // the point.
  EXPECT_EQ(positions, normals);
  const std::size_t vertices = positions.size() / 3;
  for (std::size_t i = 0; i < vertices; ++i) {
    const double x = positions[3 * i], y = positions[3 * i + 1], z = positions[3 * i + 2];
    ASSERT_NEAR(std::sqrt(x * x + y * y + z * z), 1.0, 1e-6);
  }
  ASSERT_EQ(indices.size() % 3, 0u);
  // Each edge between two places on the sphere is crossed once each way: the surface
  // is closed, with no crack at the cube's seams, and every triangle turns the same way.
  std::map<std::pair<std::tuple<float, float, float>, std::tuple<float, float, float>>, int> edges;
  // Edges are keyed by place and not by index, so vertices repeated along a seam count as one.
  // Their floats must agree exactly: a difference in the last bit would show as an open edge.
  const auto at = [&](std::uint16_t i) {
    return std::make_tuple(positions[3u * i], positions[3u * i + 1], positions[3u * i + 2]);
  };
  // How far the flat triangles fall inside the true sphere: at most 1 less the
  // distance of a triangle's plane from the centre.
  double deepest = 0;
  for (std::size_t t = 0; t < indices.size(); t += 3) {
    const std::uint16_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
    // Checked before the corners are looked up, since operator[] does not check its range.
    ASSERT_LT(std::max({a, b, c}), vertices);
    double e1[3], e2[3];
    for (int k = 0; k < 3; ++k) {
      e1[k] = positions[3u * b + k] - positions[3u * a + k];
      e2[k] = positions[3u * c + k] - positions[3u * a + k];
    }
    // The cross product of the edges a to b and a to c. It points to the side from which the
    // corners run anticlockwise, which is the front of a triangle in glTF.
    const double normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                              e1[0] * e2[1] - e1[1] * e2[0]};
    double along = 0, length = 0;  // the normal along a corner, and its length
    for (int k = 0; k < 3; ++k) {
      along += normal[k] * positions[3u * a + k];
      length += normal[k] * normal[k];
    }
    // The dot product with a corner is positive when the centre lies behind the triangle, so a
    // clockwise one gives a negative value.
    EXPECT_GT(along, 0) << "triangle " << t / 3 << " faces inwards";
    // `length` is still squared here. Dividing by its root gives the plane's distance from the
    // centre: a distance of 0.9995 means a depth of 0.0005.
    deepest = std::max(deepest, 1 - along / std::sqrt(length));
    // The edges are taken in the order the triangle turns, so a neighbour that turns the same way
    // runs along the shared edge in the opposite direction.
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
      ++edges[{at(p), at(q)}];
    }
  }
  for (const auto& [edge, count] : edges) {
    // A second use in the same direction would mean a triangle that is turned over or doubled. A
    // missing opposite direction, checked next, would mean a hole.
    ASSERT_EQ(count, 1);
    ASSERT_EQ(edges.count({edge.second, edge.first}), 1u);
  }
  // Under half a pixel for a sphere 1080 pixels across, filling a full-HD screen.
  EXPECT_LT(deepest * 540, 0.5);
  // Flat triangles with corners on the sphere must dip inside it, so a depth of 0 would mean that
  // no triangle was measured.
  EXPECT_GT(deepest, 0);
}

}  // namespace
}  // namespace povvesk::exporter
