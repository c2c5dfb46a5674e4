/*
 * Provides the default frame operations on plain heap memory, and a frame-by-frame copy that works
 * through counted objects. Allocate hides the distance back to the malloc address in the byte
 * before the frames, and Free reads it there, so the two must change together. Zero and Copy
 * return the advanced pointer, which lets a caller chain runs one after another.
 */
#include "portable-core/sound/CFrameOps.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constinit const CFrameOps kDefaultOperations;

constexpr Int64 kAlignment = 64;

// count frames of frameSize bytes plus the alignment slack, or -1 when that
// does not fit.
Int64 AllocationBytes(Int64 count, int32_t frameSize) {
  const Int64 size = frameSize;
  if (size < 0) return -1;
  const Int64 limit = std::numeric_limits<Int64>::max() - kAlignment;
  // Dividing the limit avoids overflowing in the test itself. A frame size of 0 skips the division
  // and yields just the 64 bytes of slack.
  if (size != 0 && count > limit / size) return -1;
  return count * size + kAlignment;
}

CFramePointer Advanced(const CFramePointer& frames, const Int64& count) {
  CFramePointer result = frames;
  result.mData = static_cast<unsigned char*>(frames.mData) + count * frames.mFrameSize;
  return result;
}

}  // namespace

const CFrameOps* CFrameOps::GetDefault() { return &kDefaultOperations; }

CFramePointer CFrameOps::Allocate(const CDataTraits& traits, const Int64& count, bool zero) const {
  CFramePointer result;
  static_cast<CDataTraits&>(result) = traits;
  if (count <= 0) return result;
  const Int64 bytes = AllocationBytes(count, traits.mFrameSize);
  if (bytes < 0 || static_cast<std::uint64_t>(bytes) > std::numeric_limits<size_t>::max()) {
    return result;
  }
  auto* raw = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes)));
  if (!raw) return result;
  // The first 64-byte boundary above raw; the byte before it records the offset.
  const auto address = reinterpret_cast<std::uintptr_t>(raw);
  // The offset runs from 1 to 64 and is never 0, so there is room for the byte at data[-1]. An
  // address with remainder 16 gives 48; one already on a boundary gives 64, which the slack still
  // covers.
  const auto offset = static_cast<unsigned char>(kAlignment - (address % kAlignment));
  unsigned char* data = raw + offset;
  data[-1] = offset;
  if (zero) std::memset(data, 0, static_cast<size_t>(bytes - kAlignment));
  result.mData = data;
  return result;
}

void CFrameOps::ConstructFrames(const CFramePointer&, const Int64&) const {}

void CFrameOps::DestructFrames(const CFramePointer&, const Int64&) const {}

Int64 CFrameOps::SizeOf(const CDataTraits& traits, const Int64& count, int unit) const {
  if (unit == 1) return count * traits.mFrameSize;
  if (unit == 2) return count;
  return 0;
}

void CFrameOps::Free(const CFramePointer& frames) const {
  if (frames.mOpsInterchangeable == 0 || !frames.mData) return;
  auto* data = static_cast<unsigned char*>(frames.mData);
  // This needs the exact pointer Allocate returned: for an advanced one, the byte before it is
  // sample data, not an offset.
  std::free(data - data[-1]);
}

CFramePointer CFrameOps::Zero(const CFramePointer& frames, const Int64& count) const {
  if (count > 0) std::memset(frames.mData, 0, static_cast<size_t>(count * frames.mFrameSize));
  return Advanced(frames, count);
}

CFramePointer CFrameOps::Copy(const CFramePointer& destination, const CFramePointer& source,
                              const Int64& count) const {
  if (count > 0) {
    // The destination's frame size measures both runs, so the source must have frames of the same
    // size.
    std::memmove(destination.mData, source.mData,
                 static_cast<size_t>(count * destination.mFrameSize));
  }
  return Advanced(destination, count);
}

CCountedPtr<CCountedObject> CFrameOps::GetFrameObject(const CFramePointer&) const { return nullptr; }

bool CFrameOps::SetFrameObject(const CFramePointer&, const CCountedPtr<CCountedObject>&) const {
  return false;
}

CFramePointer CFrameOps::CopyThroughObjects(const CFramePointer& destination,
                                            const CFramePointer& source, const Int64& count) {
  CFramePointer to = destination;
  CFramePointer from = source;
  for (Int64 i = 0; i < count; ++i) {
    CCountedPtr<CCountedObject> object = from.mOps->GetFrameObject(from);
    const bool taken = to.mOps->SetFrameObject(to, object);
    object.reset();
    // On a refusal the result points at the refused frame. The default SetFrameObject refuses at
    // once, so the destination comes back unmoved.
    if (!taken) break;
    to = Advanced(to, 1);
    from = Advanced(from, 1);
  }
  return to;
}
