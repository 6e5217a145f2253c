// A scene for POV-Ray 3.7 that renders a packing written by povvesk in the
// POV-Ray 1.0 dialect (ray tracer choice 2). Write the packing as vesk.inc beside
// this file (or anywhere on POV-Ray's library path, +L), then:
//
//   povray +Ivesk-v1.pov +Ovesk.png +W640 +H480 +A
//
// The packing is read in the 1.0 language, which POV-Ray 3.7 still understands
// (it warns that the 1.0 textures put colour and finish straight into the
// texture); the framing in vesk-frame.inc is read in the 3.7 language again.

#version 3.7;

global_settings { assumed_gamma 1.0 }

#version 1.0
#include "vesk.inc"
#version 3.7;

#include "vesk-frame.inc"
