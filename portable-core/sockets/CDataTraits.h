#pragma once

#include <cstdint>

class CFrameOps;

// Signed 64-bit positions and frame counts of the socket streams.
using Int64 = std::int64_t;

// The description of one frame that every data socket carries.
struct CDataTraits {
  // Bytes of one frame.
  int32_t mFrameSize = 0;
  // Not 0 when frames are ordinary bytes in memory.
  int32_t mPlainMemory = 1;
  // The operations that allocate, copy and release frames of these traits.
  const CFrameOps* mOperations = nullptr;
};
