#include "display/session.h"

#include <csignal>
#include <utility>

namespace povvesk::display {

namespace {

std::unique_ptr<session> current;
std::unique_ptr<backend> chosen;  // set by use_backend for the next initgraph

volatile std::sig_atomic_t stop_requested = 0;
constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction saved_actions[std::size(stop_signals)];
bool catching = false;

void on_stop_signal(int sig) {
  stop_requested = sig;
}

}  // namespace

session::session(std::unique_ptr<backend> b)
    : out(std::move(b)), scr(out->text_cols(), out->text_rows()) {}

session* open_session() {
  return current.get();
}

void start_session(std::unique_ptr<backend> b) {
  stop_requested = 0;
  current = std::make_unique<session>(std::move(b));
  catch_stop_signals();
}

void end_session() {
  if (!current) return;
  // The session leaves `current` before its backend is closed: an exit from inside
  // the close (a library that gives up) then finds no session to close a second time.
  const std::unique_ptr<session> ending = std::move(current);
  ending->out->close();
  release_stop_signals();
}

void request_stop(int sig) {
  stop_requested = sig;
}

void use_backend(std::unique_ptr<backend> b) {
  chosen = std::move(b);
}

std::unique_ptr<backend> take_chosen_backend() {
  return std::move(chosen);
}

screen* active_screen() {
  return current ? &current->scr : nullptr;
}

int stop_signal() {
  return stop_requested;
}

void catch_stop_signals() {
  if (catching) return;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked read returns so the stop is seen
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    sigaction(stop_signals[i], &action, &saved_actions[i]);
  }
  catching = true;
}

void release_stop_signals() {
  if (!catching) return;
  for (std::size_t i = 0; i < std::size(stop_signals); ++i) {
    sigaction(stop_signals[i], &saved_actions[i], nullptr);
  }
  catching = false;
}

}  // namespace povvesk::display
