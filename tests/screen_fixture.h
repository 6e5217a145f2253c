// A packing for each test, as tests/fixture.h gives it, with graphics closed before
// and after, and the scripted screen to open.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "display/backend.h"
#include "display/graphics.h"
#include "display/scripted_backend.h"
#include "tests/fixture.h"

namespace povvesk::testing {

class screen_state : public program_state {
 protected:
  void SetUp() override {
    closegraph();
    program_state::SetUp();
  }
  void TearDown() override { closegraph(); }
  // Opens the graphics screen on a scripted backend that holds `script`'s input, so
  // the console's text lands on its screen rather than on the test's output.
  void open_screen(std::shared_ptr<display::script> script = std::make_shared<display::script>()) {
    display::use_backend(std::make_unique<display::scripted_backend>(std::move(script)));
    int driver = 0, mode = 0;
    registerbgidriver(&EGAVGA_driver);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
  }
};

}  // namespace povvesk::testing
