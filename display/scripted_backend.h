// A backend for tests and benchmarks: keys and answer lines come from a script,
// and nothing is shown; what the screen held at each wait for input is kept.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "display/backend.h"

namespace povvesk::display {

struct script {
  struct event {
    enum kind { line, key, waiting_key, resize } what;
    std::string text;        // for line
    int code = 0;            // for key and waiting_key
    int cols = 0, rows = 0;  // for resize
  };
  std::deque<event> events;

  // An answer line, taken by the next line input.
  script& answer(std::string text);
  // A key pressed when the program waits for one; polling does not see it.
  script& key(int code);
  // A key already waiting: the next poll (kbhit) sees it.
  script& key_waiting(int code);
  // The text window resized to cols x rows, as the next input is read.
  script& resize(int cols, int rows);

  int bells = 0;
  bool keep_screens = true;        // copies of the screen at each wait, as below
  std::vector<screen> key_waits;   // the screen at each wait for a key
  std::vector<screen> line_waits;  // the screen at each wait for a line
  bool closed = false;
};

class scripted_backend final : public backend {
 public:
  explicit scripted_backend(std::shared_ptr<script> s, int cols = 80, int rows = 25);
  int text_cols() const override { return cols_; }
  int text_rows() const override { return rows_; }
  // Only a wait for input shows the screen; drawing on the way shows nothing.
  void present(screen& s, bool urgent) override {
    if (urgent) shown(s);
  }
  int read_key(bool wait) override;
  bool read_line(std::string& line, line_echo& echo) override;
  void bell() override { ++script_->bells; }
  void close() override { script_->closed = true; }

 private:
  std::shared_ptr<script> script_;
  int cols_, rows_;
  void take_resizes();
  const screen* shown_ = nullptr;
  void shown(screen& s);
};

}  // namespace povvesk::display
