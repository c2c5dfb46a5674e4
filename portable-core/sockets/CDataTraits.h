#pragma once

#include <cstdint>

class CFrameOps;

// Signed 64-bit positions and frame counts of the socket streams.
using Int64 = std::int64_t;

// The description of one frame that every data socket carries.
struct CDataTraits {
  // A count of frames, as the read hooks answer it.
  using FrameCount = Int64;

  // Bytes of one frame.
  int32_t mFrameSize = 0;
  // Not 0 when frames are plain memory that any plain-memory operations can handle.
  int32_t mOpsInterchangeable = 1;
  // The operations that allocate, copy and release frames of these traits.
  const CFrameOps* mOps = nullptr;

  // Equal frame sizes and, unless both are plain memory, the same operations.
  bool IsCompatible(const CDataTraits& other) const {
    if (mFrameSize != other.mFrameSize) return false;
    if (mOpsInterchangeable != 0 && other.mOpsInterchangeable != 0) return true;
    return mOps == other.mOps;
  }
};
