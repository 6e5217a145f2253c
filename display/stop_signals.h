// The signals that ask the program to stop (interrupt, termination, hangup): handlers
// set for all three, and the actions they had put back.
#pragma once

#include <csignal>
#include <iterator>

namespace povvesk::display {

inline constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

class stop_signal_handlers {
 public:
  // Sets `handler` for each stop signal, keeping the action it had. With
  // `only_where_default`, a signal that has an action of its own keeps it (nohup's
  // ignored hangup stays ignored). No SA_RESTART: a blocked read returns, so that the
  // stop is seen.
  void set(void (*handler)(int), bool only_where_default);
  // Puts back the actions kept; nothing when none are.
  void restore();
  bool is_set() const { return set_; }

 private:
  struct sigaction saved_[std::size(stop_signals)];
  bool set_ = false;
};

}  // namespace povvesk::display
