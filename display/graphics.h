// The graphics screen: a 640 x 480 picture in 16 palette colours, drawn by the
// calls below. Each call works on the screen of the active backend (see
// backend.h); before initgraph succeeds and after closegraph they do nothing.
#pragma once

#include <string>

namespace povvesk {

// A built-in graphics driver, registered from memory.
struct bgi_driver {
  const char* name;
};
extern const bgi_driver EGAVGA_driver;

// Registers a built-in driver; 0 or more on success, a negative error code otherwise.
int registerbgidriver(const bgi_driver* driver);
// Starts graphics. Driver 0 detects the display (window, then terminal); the result
// is read with graphresult. The mode variable receives the mode chosen.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver);
// The last start-up result: 0 on success, else an error code. Reading it resets it to 0.
int graphresult();
// The message text for a start-up error code.
std::string grapherrormsg(int errorcode);

// Largest x and y coordinate (639, 479) and largest colour index (15).
int getmaxx();
int getmaxy();
int getmaxcolor();

// Sets the background colour used by the next cleardevice.
void setbkcolor(int color);
// Clears the whole screen, text included, to the background colour. The text cursor stays.
void cleardevice();
// Outline of a circle in the drawing colour, clipped at the screen's edges.
void circle(int x, int y, int radius);
// Sets the fill pattern (1 is solid) and colour of later filled shapes.
void setfillstyle(int pattern, int color);
// Filled ellipse: interior in the fill colour, then its outline in the drawing colour.
void fillellipse(int x, int y, int xradius, int yradius);
// Frame of four one-pixel lines in the drawing colour.
void rectangle(int left, int top, int right, int bottom);
// Leaves graphics and gives the terminal or window back; does nothing when not open.
void closegraph();

}  // namespace povvesk
