// A clean program state for each test: default settings, an empty sphere table,
// graphics closed.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/settings.h"
#include "display/backend.h"
#include "display/graphics.h"
#include "packing/placement.h"
#include "packing/sphere_index.h"
#include "packing/table.h"
#include "tests/scripted_backend.h"

namespace povvesk::testing {

class program_state : public ::testing::Test {
 protected:
  void SetUp() override {
    closegraph();
    reset_settings();
    table_slots = MAX_CIRCLES;
    table_.assign(MAX_CIRCLES + 1, circle_type{});
    c = table_.data();
    xmax = 639;
    ymax = 479;
  }
  void TearDown() override {
    closegraph();
    c = nullptr;
  }
  // Opens the graphics screen on a scripted backend that holds `script`'s input, so
  // the console's text lands on its screen rather than on the test's output.
  void open_screen(std::shared_ptr<display::script> script = std::make_shared<display::script>()) {
    display::use_backend(std::make_unique<display::scripted_backend>(std::move(script)));
    int driver = 0, mode = 0;
    registerbgidriver(&EGAVGA_driver);
    initgraph(&driver, &mode, "");
    ASSERT_EQ(graphresult(), 0);
  }
  // Writes the bounding record for the current settings and empties the sphere
  // index, as a generation starts: a generation of no spheres. N is then 0.
  void start_generation() {
    const std::int32_t wanted = num_circles;
    num_circles = 0;
    place_circles();
    num_circles = wanted;
  }
  // Puts spheres into slots 0 to n - 1, lists them in the sphere index as a
  // generation would (bounding record first, for the current settings) and sets N to
  // their count.
  void place(const std::vector<circle_type>& spheres) {
    start_generation();
    for (std::size_t i = 0; i < spheres.size(); ++i) {
      c[i] = spheres[i];
      add_to_sphere_index(static_cast<int>(i));
    }
    N = static_cast<std::int32_t>(spheres.size());
  }

  std::vector<circle_type> table_;
};

}  // namespace povvesk::testing
