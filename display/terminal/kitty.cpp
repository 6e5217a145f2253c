/*
 * Builds one string of escape sequences from palette pixels, writing nothing to the terminal
 * itself. The pixels become colour bytes, which are compressed and base64-encoded as a whole; only
 * the finished text is cut into chunks.
 */
#include "display/terminal/kitty.h"

#include <zlib.h>

#include <vector>

#include "display/screen.h"
#include "display/terminal/decimal.h"

namespace povvesk::display {

namespace {

// A multiple of four, so a cut never splits a base64 group and padding can occur only in the last
// chunk.
constexpr std::size_t kitty_chunk = 4096;

void append_base64(std::string& out, const unsigned char* data, std::size_t n) {
  static constexpr char digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const unsigned v = unsigned{data[i]} << 16 | unsigned{data[i + 1]} << 8 | data[i + 2];
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += digits[(v >> 6) & 63];
    out += digits[v & 63];
  }
  // One or two bytes remain: absent bits count as zero and '=' fills the group, so the single byte
  // 0x4D gives "TQ==".
  if (i < n) {
    const unsigned v = unsigned{data[i]} << 16 | (i + 1 < n ? unsigned{data[i + 1]} << 8 : 0u);
    out += digits[v >> 18];
    out += digits[(v >> 12) & 63];
    out += i + 1 < n ? digits[(v >> 6) & 63] : '=';
    out += '=';
  }
}

}  // namespace

std::string kitty_image(const std::uint8_t* pixels, int width, int height, std::uint32_t id) {
  const std::size_t count = static_cast<std::size_t>(width) * height;
  std::vector<unsigned char> rgb_bytes(count * 3);
  for (std::size_t i = 0; i < count; ++i) {
    const rgb v = ega_palette[pixels[i] & 15];
    rgb_bytes[3 * i] = v.r;
    rgb_bytes[3 * i + 1] = v.g;
    rgb_bytes[3 * i + 2] = v.b;
  }
  // The worst-case size at first; compress2 replaces it with the real length, which the encoding
  // below must use instead of packed.size().
  uLongf packed_size = compressBound(static_cast<uLong>(rgb_bytes.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rgb_bytes.data(), rgb_bytes.size(), 1) != Z_OK) {
    return {};
  }
  std::string data;
  append_base64(data, packed.data(), packed_size);
  std::string out;
  for (std::size_t at = 0;; at += kitty_chunk) {
    // With >=, exactly 4096 characters make one chunk with no empty one after it; 5000 make 4096
    // and 904.
    const bool last = at + kitty_chunk >= data.size();
    out += "\x1b_G";
    if (at == 0) {
      // The first chunk carries the whole command; later ones only say whether more come.
      out += "a=T,f=24,o=z,q=2,C=1,s=";
      append_number(out, width);
      out += ",v=";
      append_number(out, height);
      out += ",i=";
      append_number(out, id);
      out += ",p=1,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, kitty_chunk);
    out += "\x1b\\";
    if (last) break;
  }
  return out;
}

}  // namespace povvesk::display
