/*
 * Plays a script of keys, answer lines and resizes back as a backend's input. The script's methods
 * append to one queue; read_key and read_line apply leading resizes, then look at the front event.
 * A waiting read that finds the wrong kind of event reports the end of input and leaves that event
 * queued.
 */
#include "display/scripted_backend.h"

#include <utility>

#include "display/console.h"

namespace povvesk::display {

script& script::answer(std::string text) {
  events.push_back({event::line, std::move(text), 0});
  return *this;
}

script& script::key(int code) {
  events.push_back({event::key, {}, code});
  return *this;
}

script& script::key_waiting(int code) {
  events.push_back({event::waiting_key, {}, code});
  return *this;
}

script& script::resize(int cols, int rows) {
  events.push_back({event::resize, {}, 0, cols, rows});
  return *this;
}

scripted_backend::scripted_backend(std::shared_ptr<script> s, int cols, int rows)
    : script_(std::move(s)), cols_(cols), rows_(rows) {}

void scripted_backend::shown(screen& s) {
  s.changed.take();  // nothing is shown: the marks are only taken
  // Only the address is kept, so the screen must outlive later reads, and their copies include
  // changes made since.
  shown_ = &s;
}

void scripted_backend::take_resizes() {
  auto& events = script_->events;
  while (!events.empty() && events.front().what == script::event::resize) {
    // Copied because pop_front destroys the event.
    const script::event e = events.front();
    events.pop_front();
    text_window_resized(e.cols, e.rows);
  }
}

int scripted_backend::read_key(bool wait) {
  take_resizes();
  auto& events = script_->events;
  if (!wait) {
    if (events.empty() || events.front().what != script::event::waiting_key) return key_none;
  } else if (shown_ && script_->keep_screens) {
    // Recorded before the queue is checked, so a wait that ends the input is kept too.
    script_->key_waits.push_back(*shown_);
  }
  if (events.empty() || events.front().what == script::event::line) return povvesk::key_end;
  const int code = events.front().code;
  events.pop_front();
  return code;
}

bool scripted_backend::read_line(std::string& line, line_echo& echo) {
  take_resizes();
  auto& events = script_->events;
  if (shown_ && script_->keep_screens) script_->line_waits.push_back(*shown_);
  if (events.empty() || events.front().what != script::event::line) return false;
  line = std::move(events.front().text);
  events.pop_front();
  for (unsigned char ch : line) echo.put(ch);
  return true;
}

}  // namespace povvesk::display
