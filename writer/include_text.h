// The fixed text of the include file: the lines and comments the writer writes and
// the exporter's reader (export/include_reader.cpp) looks for, in one place so that
// the two cannot drift apart.
#pragma once

namespace povvesk::include_text {

// The first line begins so; the version follows.
inline constexpr char header[] = "//  File generated with POV-Vesk Utility";
inline constexpr char version[] = "2.0a";
// The textures are veskTex1, veskTex2, ...
inline constexpr char texture_name[] = "veskTex";
// The unit sphere every object scales, in the 2.0 and the 1.0 dialect.
inline constexpr char unit_sphere_2_0[] = "#declare VeskObject = sphere { <0, 0, 0> 1.0 }";
inline constexpr char unit_sphere_1_0[] = "#declare VeskObject = object { sphere { <0 0 0> 1.0 } }";
// The object of all the spheres: a union (2.0) or a composite (1.0), ended by
// "} // Vesk union" or "} // Vesk composite", centred by a translate with a comment.
inline constexpr char vesk_union[] = "#declare Vesk = union {";
inline constexpr char vesk_composite[] = "#declare Vesk = composite {";
inline constexpr char vesk_end[] = "} // Vesk ";
inline constexpr char centre_comment[] = "// Center it";
// The 1.0 dialect's bounding box, from its declaration to its closing line.
inline constexpr char box_begin[] = "#declare Vesk_Bounding_Box = box {";
inline constexpr char box_end[] = "} // Vesk_Bounding_Box";
// The comment that counts the objects, and the last setting's.
inline constexpr char objects_generated[] = "//  Objects generated :";
inline constexpr char max_radius[] = "// Max Radius";

}  // namespace povvesk::include_text
