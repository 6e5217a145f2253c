// A scene for POV-Ray 3.7 that renders a packing written by povvesk in the
// POV-Ray 2.0 dialect (ray tracer choice 1) from the front, the right and above.
// Write the packing as vesk.inc beside this file (or anywhere on POV-Ray's library
// path, +L), then:
//
//   povray +Ivesk-iso.pov +Ovesk-iso.png +W800 +H600 +A
//
// For a packing in the 1.0 dialect, read it as vesk-v1.pov does: "#version 1.0"
// before its #include and "#version 3.7;" after.
//
// The camera looks at the centre of the packing's bounding box along the diagonal
// <-1, -1, 1> and stands three times the box's half diagonal away; the picture is
// fitted to the box's eight corners as the camera sees them, 90 % of its tighter
// side, so nothing of the packing is cut. (povvesk-render --view iso measures every
// sphere's outline instead, and fills the picture with the packing itself.)

#version 3.7;

global_settings { assumed_gamma 1.0 }

#include "vesk.inc"

// The packing as the program's screen shows it: x to the right, y downwards
// (POV-Ray's y points up), z away from the viewer.
#declare Vesk_Scene = object { Vesk scale <1, -1, 1> }
#declare Vesk_Min = min_extent(Vesk_Scene);
#declare Vesk_Max = max_extent(Vesk_Scene);
#declare Vesk_Centre = (Vesk_Min + Vesk_Max) / 2;
#declare Vesk_Reach = vlength(Vesk_Max - Vesk_Min) / 2;

// right x up = forward, as POV-Ray reads a camera.
#declare Vesk_Forward = vnormalize(<-1, -1, 1>);
#declare Vesk_Up = vnormalize(<-1, 2, 1>);
#declare Vesk_Right = vcross(Vesk_Up, Vesk_Forward);
#declare Vesk_Distance = 3 * Vesk_Reach;
#declare Vesk_Camera = Vesk_Centre - Vesk_Distance * Vesk_Forward;
#declare Vesk_Aspect = image_width / image_height;

// The corners' places on the picture plane at distance 1 from the camera: the
// smallest and largest across (x) and up (y).
#declare Vesk_Low = <1e30, 1e30, 0>;
#declare Vesk_High = <-1e30, -1e30, 0>;
#for (Vesk_I, 0, 7)
  #declare Vesk_Corner = <select(mod(Vesk_I, 2) - 0.5, Vesk_Min.x, Vesk_Max.x),
                          select(mod(div(Vesk_I, 2), 2) - 0.5, Vesk_Min.y, Vesk_Max.y),
                          select(div(Vesk_I, 4) - 0.5, Vesk_Min.z, Vesk_Max.z)>;
  #declare Vesk_Seen = Vesk_Corner - Vesk_Camera;
  #declare Vesk_On = <vdot(Vesk_Seen, Vesk_Right), vdot(Vesk_Seen, Vesk_Up), 0>
                     / vdot(Vesk_Seen, Vesk_Forward);
  #declare Vesk_Low = <min(Vesk_Low.x, Vesk_On.x), min(Vesk_Low.y, Vesk_On.y), 0>;
  #declare Vesk_High = <max(Vesk_High.x, Vesk_On.x), max(Vesk_High.y, Vesk_On.y), 0>;
#end
#declare Vesk_Lens = min(0.9 * Vesk_Aspect / (Vesk_High.x - Vesk_Low.x),
                         0.9 / (Vesk_High.y - Vesk_Low.y));
#declare Vesk_Middle = (Vesk_Low + Vesk_High) / 2;

camera {
  perspective
  location Vesk_Camera
  // Leaning to the corners' middle, as a shifted lens does.
  direction Vesk_Lens * (Vesk_Forward + Vesk_Middle.x * Vesk_Right + Vesk_Middle.y * Vesk_Up)
  right Vesk_Aspect * Vesk_Right
  up Vesk_Up
}

// One light beside the camera for the highlights, one above and to the left for
// the shading.
light_source { Vesk_Camera - Vesk_Forward * Vesk_Distance / 10 color rgb 0.6 }
light_source { Vesk_Camera + (Vesk_Up - Vesk_Right) * Vesk_Distance / 2 color rgb 0.8 }

background { color rgb <0.02, 0.04, 0.10> }

object { Vesk_Scene }
