#include "portable-core/sound/CFrameBlock.h"

#include <algorithm>

#include "portable-core/base/NoxResult.h"

namespace {

bool Compatible(const CDataTraits& a, const CDataTraits& b) {
  if (a.mFrameSize != b.mFrameSize) return false;
  if (a.mPlainMemory != 0 && b.mPlainMemory != 0) return true;
  return a.mOperations == b.mOperations;
}

}  // namespace

CFrameBlock::CFrameBlock(const CDataTraits& traits, const Int64& count, bool zero) {
  static_cast<CFramePointer&>(*this) = traits.mOperations->Allocate(traits, count, zero);
  mCount = count;
  if (count > 0 && !mData) NoxThrowIfFailed(kNoxResultOutOfMemory);
  mOperations->ConstructFrames(*this, mCount);
}

CFrameBlock::~CFrameBlock() {
  mOperations->DestructFrames(*this, mCount);
  mOperations->Free(*this);
}

int CFrameBlock::Resize(const Int64& count, bool keep, const CDataTraits* traits, bool zero) {
  const bool compatible = !traits || Compatible(*this, *traits);
  if (compatible && count == mCount) return 0;

  const CDataTraits& newTraits = traits ? *traits : static_cast<const CDataTraits&>(*this);
  CFramePointer fresh = newTraits.mOperations->Allocate(newTraits, count, zero);
  if (count > 0 && !fresh.mData) return kNoxResultOutOfMemory;

  if (keep && fresh.mData && compatible && mData) {
    fresh.mOperations->Copy(fresh, *this, std::min(count, mCount));
  }
  mOperations->DestructFrames(*this, mCount);
  mOperations->Free(*this);

  static_cast<CFramePointer&>(*this) = fresh;
  mCount = count;
  mOperations->ConstructFrames(*this, mCount);
  return 0;
}

void CFrameBlock::TakeFrom(CFrameBlock& other) {
  if (&other == this) return;
  mOperations->Free(*this);
  static_cast<CFramePointer&>(*this) = other;
  mCount = other.mCount;
  other.mData = nullptr;
  other.mCount = 0;
}
