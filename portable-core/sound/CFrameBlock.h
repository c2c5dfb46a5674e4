#pragma once

#include "portable-core/sound/CFrameOps.h"

// An owned run of frames, allocated through the operations of its traits.
// Empty blocks have null data and a count of 0 or less.
struct CFrameBlock : CFramePointer {
  // Throws kNoxResultOutOfMemory when count is above 0 and no memory could be had.
  CFrameBlock(const CDataTraits& traits, const Int64& count, bool zero);
  ~CFrameBlock();
  CFrameBlock(const CFrameBlock&) = delete;
  CFrameBlock& operator=(const CFrameBlock&) = delete;

  // Reallocates for count frames, with new traits when given; keep copies the
  // frames that fit when the traits are compatible. Returns 0, or
  // kNoxResultOutOfMemory with the block unchanged.
  int Resize(const Int64& count, bool keep, const CDataTraits* traits, bool zero);

  // Frees this block's frames and takes over the other's; the other keeps its
  // traits and is left empty.
  void TakeFrom(CFrameBlock& other);

  Int64 mCount = 0;
};
