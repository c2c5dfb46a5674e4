#pragma once

#include <cstddef>
#include <cstdint>

// Codec types of IsSyncFrame.
constexpr int kNoxCodecTypeH264 = 1;
constexpr int kNoxCodecTypeHEVC = 2;

// Whether an Annex B access unit starts a decodable sequence (an H.264 sync
// frame or an HEVC IRAP picture). The parsers live in the engine: each codec's
// test is installed by the bitstream library, and a codec without one answers
// false. Other codec types report through the assertion hook and give false.
bool IsSyncFrame(int codecType, const uint8_t* data, size_t length);

// The test IsSyncFrame runs for a codec type (1 or 2); null removes it.
using NoxSyncFrameTest = bool (*)(const uint8_t* data, size_t length);
void NoxSetSyncFrameTest(int codecType, NoxSyncFrameTest test);
