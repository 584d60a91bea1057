// Who the dedicated controller is: its maker's three-byte MIDI manufacturer
// id, which heads every message sent to it and which its identity reply
// carries, and its family byte in that reply.
#pragma once

#include <cstdint>

namespace controller {

inline constexpr std::uint8_t kMaker[3] = {0x00, 0x20, 0x46};
inline constexpr std::uint8_t kFamily = 0x20;
// The identity reply is exactly this long (F0 to F7).
inline constexpr int kIdentityReplyLength = 37;

} // namespace controller
