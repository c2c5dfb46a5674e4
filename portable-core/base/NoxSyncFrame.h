#pragma once

#include <cstddef>
#include <cstdint>

// Codec types of IsSyncFrame.
constexpr int kNoxCodecTypeH264 = 1;
constexpr int kNoxCodecTypeHEVC = 2;

// Whether an Annex B access unit starts a decodable sequence (an H.264 sync
// frame or an HEVC IRAP picture). Other codec types report through the
// assertion hook and give false.
bool IsSyncFrame(int codecType, const uint8_t* data, size_t length);
