// A scene for POV-Ray 3.7 that renders a packing written by povvesk in the
// POV-Ray 2.0 dialect (ray tracer choice 1). Write the packing as vesk.inc beside
// this file (or anywhere on POV-Ray's library path, +L), then:
//
//   povray +Ivesk.pov +Ovesk.png +W640 +H480 +A
//
// vesk-frame.inc places the camera and the lights from the packing's own extents,
// so any packing is framed whole: flat or deep, few spheres or many.

#version 3.7;

global_settings { assumed_gamma 1.0 }

#include "vesk.inc"
#include "vesk-frame.inc"
