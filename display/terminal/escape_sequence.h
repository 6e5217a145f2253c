// The keys a terminal sends as escape sequences, read one character at a time after
// their Escape: CSI (Escape [ parameters final), SS3 (Escape O final), the Linux
// console's Escape [ [ letter, and Escape with one more character (Alt and a key).
// Whatever comes is taken whole: a sequence this knows is its key, with the modifiers
// of xterm's second parameter; one it does not know is named_key::other; an Escape
// that nothing follows is the Escape key. A character that cannot be part of a
// sequence ends it before itself and is a key of its own.
#pragma once

#include <cstddef>
#include <string>

#include "display/keys.h"

namespace povvesk::display {

class escape_sequence {
 public:
  enum class step {
    more,   // the sequence goes on
    done,   // the character ended it, as its last
    apart,  // the sequence ended before the character, which is no part of it
  };
  // Takes the next character after the Escape.
  step feed(char32_t ch);
  // The key of the sequence once it is over: at done or apart, or when nothing more
  // comes.
  key_event key() const;

 private:
  enum class kind { escape, csi, ss3, linux_f, alt, broken };
  kind kind_ = kind::escape;
  bool over_ = false;
  std::string body_;  // CSI's or SS3's parameters and final, as read
};

}  // namespace povvesk::display
