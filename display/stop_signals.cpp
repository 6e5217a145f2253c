/*
 * Swaps the stop signals' actions for one handler and back, with set_ letting restore() act only
 * after set().
 */
#include "display/stop_signals.h"

namespace povvesk::display {

void stop_signal_handlers::set(void (*handler)(int), bool only_where_default) {
  // A second pass would save the installed handler over the original actions in saved_.
  if (set_) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    // Saved even for a signal skipped below, since restore() writes back every entry.
    sigaction(stop_signals[i], nullptr, &saved_[i]);
    if (only_where_default && saved_[i].sa_handler != SIG_DFL) continue;
    sigaction(stop_signals[i], &action, nullptr);
  }
  set_ = true;
}

void stop_signal_handlers::restore() {
  if (!set_) return;
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    sigaction(stop_signals[i], &saved_[i], nullptr);
  }
  set_ = false;
}

}  // namespace povvesk::display
