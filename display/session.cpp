#include "display/session.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <thread>
#include <utility>

#include "display/clock.h"

#include "display/stop_signals.h"

namespace povvesk::display {

namespace {

std::unique_ptr<session> current;
std::unique_ptr<backend> chosen;  // set by use_backend for the next initgraph

volatile std::sig_atomic_t stop_requested = 0;
stop_signal_handlers handlers;

void on_stop_signal(int sig) {
  stop_requested = sig;
}

}  // namespace

int backend::read_key_within(int ms) {
  const std::int64_t end = monotonic_ms() + std::max(ms, 0);
  for (;;) {
    const int key = read_key(false);
    if (key != key_none) return key;
    if (monotonic_ms() >= end) return key_none;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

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
  handlers.set(on_stop_signal, false);
}

void release_stop_signals() {
  handlers.restore();
}

}  // namespace povvesk::display
