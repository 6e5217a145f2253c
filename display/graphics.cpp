/*
 * Draws shapes by writing palette indices into the session's framebuffer, and opens and closes
 * that session. A drawing call does nothing without a session; otherwise it writes its pixels,
 * keeping within the screen, and ends in drawn, which marks the touched box before the backend is
 * asked to present it. registerbgidriver has to come before initgraph, whose outcome waits in
 * last_result until graphresult takes it. Outlines use colour 15, while the fill and background
 * settings live in the session.
 */
#include "display/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "display/session.h"

namespace povvesk {

using display::open_session;
using display::screen_height;
using display::screen_width;
using display::session;

const bgi_driver EGAVGA_driver = {"EGAVGA"};

namespace {

constexpr int drawing_colour = display::colour_count - 1;
constexpr int grOk = 0;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int vga_driver = 9;
constexpr int vga_hi_mode = 2;

int last_result = grOk;
const bgi_driver* registered = nullptr;

void plot(session& s, int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
  s.scr.pixels[y * screen_width + x] = static_cast<std::uint8_t>(colour);
}

// Both ends are included. A span wholly beside the screen comes out of the clipping with x0 > x1
// and has to stop there, as std::fill needs an ordered range.
void span(session& s, int x0, int x1, int y, int colour) {
  if (y < 0 || y >= screen_height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, screen_width - 1);
  if (x0 > x1) return;
  std::uint8_t* row = &s.scr.pixels[y * screen_width];
  std::fill(row + x0, row + x1 + 1, static_cast<std::uint8_t>(colour));
}

// Marks the box around a shape as changed and lets the backend show it.
void drawn(session& s, int x0, int y0, int x1, int y1) {
  // The shapes give inclusive corners and the change record takes exclusive ends, hence the + 1.
  s.scr.changed.pixels(x0, y0, x1 + 1, y1 + 1);
  s.out->present(s.scr, false);
}

// Half widths of an ellipse by the midpoint algorithm: widths[dy] is the largest dx
// of the outline in row dy from the centre (0 <= dy <= ry). The outline's points
// are the ones plotted in `points`, one quadrant, mirrored by the caller.
void ellipse_quadrant(int rx, int ry, std::vector<int>& widths,
                      std::vector<std::pair<int, int>>& points) {
  widths.assign(static_cast<std::size_t>(ry) + 1, 0);
  points.clear();
  auto mark = [&](int x, int y) {
    points.emplace_back(x, y);
    widths[y] = std::max(widths[y], x);
  };
  const double a2 = static_cast<double>(rx) * rx;
  const double b2 = static_cast<double>(ry) * ry;
  int x = 0;
  int y = ry;
  double px = 0;
  double py = 2 * a2 * y;
  // p is the ellipse equation at the midpoint between the next two candidate pixels; its sign
  // tells whether y steps down. px and py hold 2 * b2 * x and 2 * a2 * y, and while px < py the
  // outline is flatter than 45 degrees, so x steps every time. With rx = ry = 2, p starts at -3
  // and this loop marks (0, 2) and (1, 2).
  double p = b2 - a2 * ry + 0.25 * a2;
  while (px < py) {
    mark(x, y);
    ++x;
    px += 2 * b2;
    if (p < 0) {
      p += b2 + px;
    } else {
      --y;
      py -= 2 * a2;
      p += b2 + px - py;
    }
  }
  // From here the outline is steep and y steps every time, so p is set afresh for the midpoint at
  // x + 1/2, y - 1. The radius 2 example goes on with p = 9 and marks (2, 1) and (2, 0), giving
  // widths 2, 2, 1.
  p = b2 * (x + 0.5) * (x + 0.5) + a2 * (y - 1.0) * (y - 1.0) - a2 * b2;
  while (y >= 0) {
    mark(x, y);
    --y;
    py -= 2 * a2;
    if (p > 0) {
      p += a2 - py;
    } else {
      ++x;
      px += 2 * b2;
      p += a2 - py + px;
    }
  }
}

}  // namespace

int registerbgidriver(const bgi_driver* driver) {
  if (driver != &EGAVGA_driver) return grInvalidDriver;
  registered = driver;
  return vga_driver;
}

// An open session counts as success before anything else is checked. The caller's driver and mode
// are written only when a new session starts, so a failure leaves both as they were.
void initgraph(int* graphdriver, int* graphmode, const char* pathtodriver) {
  (void)pathtodriver;  // the one driver is built in; there are no driver files
  if (open_session()) {
    last_result = grOk;
    return;
  }
  if (*graphdriver != 0 && *graphdriver != vga_driver) {
    last_result = grFileNotFound;
    return;
  }
  if (registered == nullptr) {
    last_result = grNotDetected;
    return;
  }
  std::unique_ptr<display::backend> b = display::detect_backend();
  if (!b) {
    last_result = grNotDetected;
    return;
  }
  display::start_session(std::move(b));
  *graphdriver = vga_driver;
  *graphmode = vga_hi_mode;
  last_result = grOk;
}

int graphresult() {
  // Reading the result resets it to grOk, so a caller that needs the code twice must keep it.
  return std::exchange(last_result, grOk);
}

std::string grapherrormsg(int errorcode) {
  const std::string driver_file = "EGAVGA.BGI";
  switch (errorcode) {
    case grOk:
      return "No error";
    case grNotDetected:
      return "Graphics hardware not detected";
    case grFileNotFound:
      return "Device driver file not found (" + driver_file + ")";
    case grInvalidDriver:
      return "Invalid device driver file (" + driver_file + ")";
    case -5:
      return "Not enough memory to load driver";
    default:
      return "Graphics error (" + std::to_string(errorcode) + ")";
  }
}

int getmaxx() {
  return screen_width - 1;
}
int getmaxy() {
  return screen_height - 1;
}
int getmaxcolor() {
  return display::colour_count - 1;
}

void setbkcolor(int color) {
  // The mask keeps the low four bits, so 17 becomes 1 and the index stays within the palette.
  if (session* s = open_session()) s->bkcolor = color & drawing_colour;
}

void cleardevice() {
  session* s = open_session();
  if (!s) return;
  std::fill(s->scr.pixels.begin(), s->scr.pixels.end(), static_cast<std::uint8_t>(s->bkcolor));
  std::fill(s->scr.cells.begin(), s->scr.cells.end(), display::text_cell{});
  s->scr.changed.all_cells();
  // The text cursor stays where it is. The log restarts from that position, because
  // text_window_resized replays the log and would otherwise bring back the cleared text.
  s->log.restart(s->scr.cursor_col, s->scr.cursor_row);
  drawn(*s, 0, 0, screen_width - 1, screen_height - 1);
}

void circle(int x, int y, int radius) {
  session* s = open_session();
  if (!s || radius < 0) return;
  // Midpoint circle: step along one octant and mirror each point into all eight.
  const auto outline = [&](auto put) {
    int dx = radius;
    int dy = 0;
    // err decides whether dx shrinks at the next step. Radius 3 starts at err = -2 and visits (3,
    // 0), (3, 1) and (2, 2), then stops as dy passes dx.
    int err = 1 - radius;
    while (dx >= dy) {
      for (auto [px, py] : {std::pair{dx, dy}, std::pair{dy, dx}}) {
        put(x + px, y + py);
        put(x - px, y + py);
        put(x + px, y - py);
        put(x - px, y - py);
      }
      ++dy;
      if (err < 0) {
        err += 2 * dy + 1;
      } else {
        --dx;
        err += 2 * (dy - dx) + 1;
      }
    }
  };
  // The whole circle must fit, its outermost pixels included: with radius 100, x may run from 100
  // to 539.
  const bool on_screen = radius < screen_height && x >= radius && y >= radius &&
                         x < screen_width - radius && y < screen_height - radius;
  if (on_screen) {
    // Every point is on the screen: no clipping test for each of them, and the points
    // are found from the centre's pixel by offsets kept from step to step.
    std::uint8_t* const centre = s->scr.pixels.data() + y * screen_width + x;
    constexpr auto colour = static_cast<std::uint8_t>(drawing_colour);
    int dx = radius;
    int dy = 0;
    int err = 1 - radius;
    // row_dx must stay dx * screen_width and row_dy dy * screen_width, as the unchecked writes
    // below rely on them. The steps match those of outline, so a circle has the same shape whether
    // or not it is clipped.
    int row_dx = dx * screen_width;  // offset of the rows dx and dy below the centre
    int row_dy = 0;
    while (dx >= dy) {
      centre[row_dy + dx] = centre[row_dy - dx] = colour;
      centre[-row_dy + dx] = centre[-row_dy - dx] = colour;
      centre[row_dx + dy] = centre[row_dx - dy] = colour;
      centre[-row_dx + dy] = centre[-row_dx - dy] = colour;
      ++dy;
      row_dy += screen_width;
      if (err < 0) {
        err += 2 * dy + 1;
      } else {
        --dx;
        row_dx -= screen_width;
        err += 2 * (dy - dx) + 1;
      }
    }
  } else {
    outline([s](int px, int py) { plot(*s, px, py, drawing_colour); });
  }
  drawn(*s, x - radius, y - radius, x + radius, y + radius);
}

void setfillstyle(int pattern, int color) {
  if (session* s = open_session()) {
    s->fillpattern = pattern;
    s->fillcolor = color & drawing_colour;
  }
}

void fillellipse(int x, int y, int xradius, int yradius) {
  session* s = open_session();
  if (!s || xradius < 0 || yradius < 0) return;
  std::vector<int> widths;
  std::vector<std::pair<int, int>> points;
  ellipse_quadrant(xradius, yradius, widths, points);
  // Pattern 0 fills with the background; every other pattern is drawn solid.
  const int fill = s->fillpattern == 0 ? s->bkcolor : s->fillcolor;
  // The fill goes first because its spans reach the outline's own pixels, which are then drawn
  // over it.
  for (int dy = 0; dy <= yradius; ++dy) {
    span(*s, x - widths[dy], x + widths[dy], y + dy, fill);
    span(*s, x - widths[dy], x + widths[dy], y - dy, fill);
  }
  for (auto [px, py] : points) {
    plot(*s, x + px, y + py, drawing_colour);
    plot(*s, x - px, y + py, drawing_colour);
    plot(*s, x + px, y - py, drawing_colour);
    plot(*s, x - px, y - py, drawing_colour);
  }
  drawn(*s, x - xradius, y - yradius, x + xradius, y + yradius);
}

void rectangle(int left, int top, int right, int bottom) {
  session* s = open_session();
  if (!s) return;
  // Corners may come in any order; the loop below and the marked box need them sorted.
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  span(*s, left, right, top, drawing_colour);
  span(*s, left, right, bottom, drawing_colour);
  for (int y = top; y <= bottom; ++y) {
    plot(*s, left, y, drawing_colour);
    plot(*s, right, y, drawing_colour);
  }
  drawn(*s, left, top, right, bottom);
}

// The registered driver is kept, so initgraph can be called again without registering it anew.
void closegraph() {
  display::end_session();
}

}  // namespace povvesk
