// The screen in a web page (built with Emscripten only): the 640 x 480 framebuffer
// and an 80 x 30 text window of 8 x 16 cells on the page's canvas, the page's
// keyboard, and the text rows in the page as text. web/library.js is the page side.
#pragma once

#include <memory>

#include "display/backend.h"

namespace povvesk::display {

std::unique_ptr<backend> open_web_backend();

}  // namespace povvesk::display
