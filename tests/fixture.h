// A clean program state for each test: default settings, an empty sphere table,
// graphics closed.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "control/settings.h"
#include "display/graphics.h"
#include "packing/table.h"

namespace povvesk::testing {

class program_state : public ::testing::Test {
 protected:
  void SetUp() override {
    closegraph();
    reset_settings();
    table_.assign(MAX_CIRCLES + 1, circle_type{});
    c = table_.data();
    xmax = 639;
    ymax = 479;
  }
  void TearDown() override {
    closegraph();
    c = nullptr;
  }
  // Puts spheres into slots 0 to n - 1 and sets N to their count.
  void place(const std::vector<circle_type>& spheres) {
    for (std::size_t i = 0; i < spheres.size(); ++i) c[i] = spheres[i];
    N = static_cast<std::int16_t>(spheres.size());
  }

  std::vector<circle_type> table_;
};

}  // namespace povvesk::testing
