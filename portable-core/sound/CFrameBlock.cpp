/*
 * Holds a run of frames whose memory comes from, and goes back to, the operations in its traits.
 * Resize gets the new run before it gives up the old one, so a failed allocation changes nothing.
 * TakeFrom moves the pointer and count across without copying a frame.
 */
#include "portable-core/sound/CFrameBlock.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"

CFrameBlock::CFrameBlock(const CDataTraits& traits, const Int64& count, bool zero) {
  static_cast<CFramePointer&>(*this) = traits.mOps->Allocate(traits, count, zero);
  mCount = count;
  // A throw here skips the destructor, and null data leaves nothing to free.
  if (count > 0 && !mData) NoxThrowIfFailed(kNoxResultOutOfMemory);
  mOps->ConstructFrames(*this, mCount);
}

CFrameBlock::~CFrameBlock() {
  mOps->DestructFrames(*this, mCount);
  mOps->Free(*this);
}

int CFrameBlock::Resize(const Int64& count, bool keep, const CDataTraits* traits, bool zero) {
  const bool compatible = !traits || IsCompatible(*traits);
  if (compatible && count == mCount) return 0;

  const CDataTraits& newTraits = traits ? *traits : static_cast<const CDataTraits&>(*this);
  CFramePointer fresh = newTraits.mOps->Allocate(newTraits, count, zero);
  if (count > 0 && !fresh.mData) return kNoxResultOutOfMemory;

  if (keep && fresh.mData && compatible && mData) {
    fresh.mOps->Copy(fresh, *this, std::min(count, mCount));
  }
  mOps->DestructFrames(*this, mCount);
  mOps->Free(*this);

  // The traits are replaced only now, because the old frames had to be destroyed and freed through
  // the old operations.
  static_cast<CFramePointer&>(*this) = fresh;
  mCount = count;
  mOps->ConstructFrames(*this, mCount);
  return 0;
}

void CFrameBlock::TakeFrom(CFrameBlock& other) {
  if (&other == this) return;
  mOps->Free(*this);
  static_cast<CFramePointer&>(*this) = other;
  mCount = other.mCount;
  other.mData = nullptr;
  other.mCount = 0;
}
