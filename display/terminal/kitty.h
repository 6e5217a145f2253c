// Images in the kitty graphics protocol.
#pragma once

#include <cstdint>
#include <string>

namespace povvesk::display {

// A kitty graphics protocol image (RGB, zlib-compressed, in chunks of 4096 base64
// characters) transmitted and placed at the cursor under image id `id`, which
// replaces an earlier image of that id; the cursor does not move and the terminal
// sends no answer.
std::string kitty_image(const std::uint8_t* pixels, int width, int height, std::uint32_t id);
// Deletes every kitty image on the screen.
inline constexpr const char* kitty_delete_all = "\x1b_Ga=d,d=A,q=2\x1b\\";

}  // namespace povvesk::display
