/*
 * Settles the way by precedence: a forced sixel or kitty wins whatever the terminal answered,
 * then, with nothing forced, its answers count, and otherwise colours and UTF-8 decide between
 * symbols and cells.
 */
#include "display/terminal/picture_choice.h"

#include <array>
#include <string_view>

#include "display/terminal/terminal_probe.h"

namespace povvesk::display {

bool takes_bright_colours(const char* term) {
  if (term == nullptr) return false;
  const std::string_view t = term;
  static constexpr std::array<std::string_view, 10> families = {
      "xterm", "rxvt", "screen", "tmux", "vte", "gnome", "konsole", "alacritty", "foot", "kitty"};
  for (std::string_view f : families) {
    // A prefix is enough, so "xterm-256color" matches as "xterm" does.
    if (t.starts_with(f)) return true;
  }
  return false;
}

bool known_forced_way(const char* forced) {
  if (forced == nullptr) return false;
  const std::string_view f = forced;
  return f == "sixel" || f == "kitty" || f == "symbols" || f == "sextants" || f == "halfblocks" ||
         f == "cells";
}

picture_choice choose_picture(const terminal_caps& caps, const picture_env& env,
                              int terminfo_colours, bool utf8) {
  // A null or unknown value becomes empty here, so the tests below treat it as not forced.
  const std::string_view forced = known_forced_way(env.forced) ? env.forced : "";
  if (forced == "sixel") return {picture_way::sixel, 0};
  if (forced == "kitty") return {picture_way::kitty, 0};
  if (forced.empty()) {
    if (caps.kitty) return {picture_way::kitty, 0};
    if (caps.sixel) return {picture_way::sixel, 0};
  }
  const std::string_view colorterm = env.colorterm != nullptr ? env.colorterm : "";
  // Rounded down to a count the symbols use: 88 becomes 16. Below 8 without direct colour it stays
  // 0, which gives cells even when symbols are forced.
  int colours = 0;
  if (colorterm == "truecolor" || colorterm == "24bit") {
    colours = 1 << 24;
  } else if (terminfo_colours >= 256) {
    colours = 256;
  } else if (terminfo_colours >= 16) {
    colours = 16;
  } else if (terminfo_colours >= 8) {
    colours = takes_bright_colours(env.term) ? 16 : 8;
  }
  // Symbols need UTF-8 for their characters and colours for their two sides.
  if (forced == "cells" || !utf8 || colours == 0) return {picture_way::cells, 0};
  const bool console = env.term != nullptr && std::string_view(env.term).starts_with("linux");
  // Sextants come only when forced; forcing "symbols" gives quadrants even on the console.
  const block_set blocks = forced == "sextants" ? block_set::sextants
                           : forced == "halfblocks" || (forced != "symbols" && console)
                               ? block_set::halves
                               : block_set::quadrants;
  return {picture_way::symbols, colours, blocks};
}

}  // namespace povvesk::display
