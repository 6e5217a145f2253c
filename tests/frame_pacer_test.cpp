// Frame pacing: which drawing calls show a frame, on a clock the test moves.
#include "display/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace povvesk::display {
namespace {

std::int64_t fake_now = 0;
std::int64_t fake_clock() {
  return fake_now;
}

TEST(FramePacer, ShowsAFrameAnIntervalAfterTheFirstChange) {
  // Interval 10, a frame may take a fifth of the time (share 4), the clock read at
  // every call.
  struct step {
    std::int64_t now;
    bool due;           // what the drawing call hears
    std::int64_t took;  // when due: how long the frame takes to show
  };
  const std::vector<step> steps = {
      {100, false, 0},  // the first change: a frame at 110
      {105, false, 0}, {109, false, 0},
      {110, true, 1},                   // shown from 110 to 111: the next not before 121
      {112, false, 0},                  // the first change after it: not before 122
      {121, false, 0}, {122, true, 5},  // took 5: the next not before 127 + 4 * 5 = 147
      {130, false, 0},                  // not before max(147, 140)
      {146, false, 0}, {147, true, 0},
      {500, false, 0},  // after a quiet spell the first change waits an interval again
      {509, false, 0}, {510, true, 0},
  };
  frame_pacer pacer(10, 4, 1, fake_clock);
  for (const step& s : steps) {
    fake_now = s.now;
    const bool due = pacer.due();
    EXPECT_EQ(due, s.due) << "at " << s.now;
    if (due) {
      fake_now += s.took;
      pacer.shown(s.now, fake_now);
    }
  }
}

TEST(FramePacer, ReadsTheClockAtEveryNthCallOnly) {
  fake_now = 0;
  frame_pacer pacer(10, 1, 4, fake_clock);
  EXPECT_FALSE(pacer.overdue());  // nothing to show yet
  EXPECT_FALSE(pacer.due());      // the first change: a frame at 10
  EXPECT_FALSE(pacer.overdue());
  fake_now = 50;
  EXPECT_TRUE(pacer.overdue());  // a poll may show it
  // Long past the time, but the clock is looked at only at the fourth call after.
  EXPECT_FALSE(pacer.due());
  EXPECT_FALSE(pacer.due());
  EXPECT_FALSE(pacer.due());
  EXPECT_TRUE(pacer.due());
}

}  // namespace
}  // namespace povvesk::display
