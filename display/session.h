// State of the open graphics session, shared by the graphics and console calls.
// Internal to the display layer.
#pragma once

#include <deque>
#include <memory>

#include "display/backend.h"
#include "display/screen.h"

namespace povvesk::display {

struct session {
  std::unique_ptr<backend> out;
  screen scr;
  int bkcolor = 0;
  int fillpattern = 1;
  int fillcolor = 15;
  std::deque<int> keys;  // keys seen by kbhit and not yet taken by getch

  explicit session(std::unique_ptr<backend> b);
};

// The open session, or nullptr before initgraph succeeds and after closegraph. Inline:
// every console and graphics call asks for it, many times for each candidate.
extern session* the_session;
inline session* open_session() {
  return the_session;
}
// Starts a session on `b` (initgraph's success path) and ends it (closegraph).
void start_session(std::unique_ptr<backend> b);
void end_session();

// Chooses the backend for initgraph's detection: the one set by use_backend, else the
// window when a desktop is there, else the terminal; nullptr when there is none.
std::unique_ptr<backend> detect_backend();
// The backend set by use_backend, taken (nullptr when none is set).
std::unique_ptr<backend> take_chosen_backend();

// Catches SIGINT, SIGTERM and SIGHUP for the session's lifetime (see stop_signal).
void catch_stop_signals();
void release_stop_signals();

}  // namespace povvesk::display
