#include "display/terminal/escape_sequence.h"

#include <vector>

namespace povvesk::display {

namespace {

// A sequence no terminal sends for a key is cut off this long, as one key.
constexpr std::size_t longest_sequence = 32;

bool parameter_or_intermediate(char32_t ch) {
  return ch >= 0x20 && ch <= 0x3F;
}
bool final_byte(char32_t ch) {
  return ch >= 0x40 && ch <= 0x7E;
}

// The key a final letter stands for (CSI and SS3 alike), or none.
named_key key_of_letter(char ch) {
  switch (ch) {
    case 'A':
      return named_key::up;
    case 'B':
      return named_key::down;
    case 'C':
      return named_key::right;
    case 'D':
      return named_key::left;
    case 'E':
      return named_key::centre;
    case 'F':
      return named_key::end;
    case 'H':
      return named_key::home;
    case 'P':
      return named_key::f1;
    case 'Q':
      return named_key::f2;
    case 'R':
      return named_key::f3;
    case 'S':
      return named_key::f4;
    case 'Z':
      return named_key::back_tab;
    default:
      return named_key::none;
  }
}

// The key of "CSI n ~".
named_key key_of_number(int n) {
  switch (n) {
    case 1:
    case 7:
      return named_key::home;
    case 2:
      return named_key::insert;
    case 3:
      return named_key::del;
    case 4:
    case 8:
      return named_key::end;
    case 5:
      return named_key::page_up;
    case 6:
      return named_key::page_down;
    case 23:
      return named_key::f11;
    case 24:
      return named_key::f12;
    default:
      break;
  }
  const auto f = [](int k) { return static_cast<named_key>(static_cast<int>(named_key::f1) + k); };
  if (n >= 11 && n <= 15) return f(n - 11);
  if (n >= 17 && n <= 21) return f(n - 12);
  return named_key::none;
}

// Parameters and final of a CSI or SS3 body: decimal numbers between ';', then one
// final byte; false for anything else (private markers, intermediates, sub-parameters).
bool split(const std::string& body, std::vector<int>& numbers, char& final) {
  if (body.empty()) return false;
  final = body.back();
  numbers.clear();
  int n = -1;  // -1: an empty parameter so far
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    const char ch = body[i];
    if (ch >= '0' && ch <= '9') {
      n = (n < 0 ? 0 : n) * 10 + (ch - '0');
      if (n > 9999) return false;
    } else if (ch == ';') {
      numbers.push_back(n);
      n = -1;
    } else {
      return false;
    }
  }
  if (n >= 0 || !numbers.empty()) numbers.push_back(n);
  return true;
}

}  // namespace

escape_sequence::step escape_sequence::feed(char32_t ch) {
  if (over_) return step::apart;
  switch (kind_) {
    case kind::escape:
      if (ch == '[') {
        kind_ = kind::csi;
        return step::more;
      }
      if (ch == 'O') {
        kind_ = kind::ss3;
        return step::more;
      }
      over_ = true;
      if (ch > 0x20 && ch < 0x7F) {
        kind_ = kind::alt;
        return step::done;
      }
      return step::apart;  // Escape alone, and then a key of its own
    case kind::csi:
      if (body_.empty() && ch == '[') {
        kind_ = kind::linux_f;
        return step::more;
      }
      [[fallthrough]];
    case kind::ss3:
      if (final_byte(ch)) {
        body_.push_back(static_cast<char>(ch));
        over_ = true;
        return step::done;
      }
      if (parameter_or_intermediate(ch) && body_.size() + 1 < longest_sequence) {
        body_.push_back(static_cast<char>(ch));
        return step::more;
      }
      kind_ = kind::broken;
      over_ = true;
      return parameter_or_intermediate(ch) ? step::done : step::apart;
    case kind::linux_f:
      over_ = true;
      if (ch >= 'A' && ch <= 'E') {
        body_.push_back(static_cast<char>(ch));
        return step::done;
      }
      kind_ = kind::broken;
      return final_byte(ch) ? step::done : step::apart;
    case kind::alt:
    case kind::broken:
      break;
  }
  return step::apart;
}

key_event escape_sequence::key() const {
  switch (kind_) {
    case kind::escape:
      return pressed(named_key::escape);
    case kind::linux_f:
      if (body_.size() == 1) {
        return pressed(static_cast<named_key>(static_cast<int>(named_key::f1) + (body_[0] - 'A')));
      }
      return pressed(named_key::other);
    case kind::csi:
    case kind::ss3: {
      std::vector<int> numbers;
      char final = 0;
      if (!over_ || !split(body_, numbers, final)) return pressed(named_key::other);
      // SS3's one parameter, when it has one, is the modifiers (Escape O 2 P).
      if (kind_ == kind::ss3 && numbers.size() == 1) numbers.insert(numbers.begin(), 1);
      named_key k = named_key::none;
      if (final == '~' && kind_ == kind::csi) {
        if (!numbers.empty()) k = key_of_number(numbers[0]);
      } else {
        k = key_of_letter(final);
        // A first parameter, when there is one, is 1 (then the modifiers follow).
        if (!numbers.empty() && numbers[0] > 1) k = named_key::none;
      }
      if (k == named_key::none || numbers.size() > 2) return pressed(named_key::other);
      unsigned char mods = 0;
      if (numbers.size() == 2 && numbers[1] > 1) {
        const int bits = numbers[1] - 1;  // xterm's: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta
        if (bits & 1) mods |= mod_shift;
        if (bits & (2 | 8)) mods |= mod_alt;
        if (bits & 4) mods |= mod_ctrl;
      }
      return pressed(k, mods);
    }
    case kind::alt:
    case kind::broken:
      break;
  }
  return pressed(named_key::other);
}

}  // namespace povvesk::display
