#pragma once

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sound/CFramePointer.h"

// Operations on runs of frames: allocate, release, zero, copy and size them.
// The default operations keep frames in plain memory aligned to 64 bytes.
class CFrameOps {
 public:
  constexpr CFrameOps() = default;
  virtual ~CFrameOps() = default;

  // Null data for a count of 0 or less, when memory runs out, or when the size
  // in bytes does not fit in 64 bits.
  virtual CFramePointer Allocate(const CDataTraits& traits, const Int64& count, bool zero) const;
  virtual void ConstructFrames(const CFramePointer& frames, const Int64& count) const;
  virtual void DestructFrames(const CFramePointer& frames, const Int64& count) const;
  // unit 1: bytes; unit 2: frames; any other unit: 0.
  virtual Int64 SizeOf(const CDataTraits& traits, const Int64& count, int unit) const;
  virtual void Free(const CFramePointer& frames) const;
  // Zeroes count frames; returns the pointer past them.
  virtual CFramePointer Zero(const CFramePointer& frames, const Int64& count) const;
  // Copies count frames (the runs may overlap); returns the destination past them.
  virtual CFramePointer Copy(const CFramePointer& destination, const CFramePointer& source,
                             const Int64& count) const;
  // One frame as a counted object, for frames that are objects; the default
  // operations have none.
  virtual CCountedPtr<CCountedObject> GetFrameObject(const CFramePointer& frame) const;
  virtual bool SetFrameObject(const CFramePointer& frame,
                              const CCountedPtr<CCountedObject>& object) const;

  // Moves frames one at a time as objects, up to the first one refused;
  // returns the destination past the frames moved.
  static CFramePointer CopyThroughObjects(const CFramePointer& destination,
                                          const CFramePointer& source, const Int64& count);

  static const CFrameOps* GetDefault();
};
