/*
 * Checks the default frame operations and the CFrameBlock that allocates through them. Traits
 * describes a frame and binds it to the default operations; FailingOps replaces these to make an
 * allocation fail on demand. Sizes, fill bytes and pointers are picked so that a lost, moved or
 * wrongly kept byte shows up. Running out of memory is reported in two ways: a thrown int from the
 * constructor, an error code from Resize.
 */
#include "portable-core/sound/CFrameBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "portable-core/base/NoxResult.h"

namespace {

CDataTraits Traits(int32_t frameSize) {
  CDataTraits traits;
  traits.mFrameSize = frameSize;
  traits.mOpsInterchangeable = 1;
  traits.mOps = CFrameOps::GetDefault();
  return traits;
}

unsigned char* Bytes(const CFramePointer& frames) { return static_cast<unsigned char*>(frames.mData); }

// Default operations whose allocations can be made to fail.
class FailingOps : public CFrameOps {
 public:
  CFramePointer Allocate(const CDataTraits& traits, const Int64& count, bool zero) const override {
    if (mFail) {
      // Only the traits part is copied, so the result describes the frames but has no memory.
      CFramePointer none;
      static_cast<CDataTraits&>(none) = traits;
      return none;
    }
    return CFrameOps::Allocate(traits, count, zero);
  }
  bool mFail = false;
};

TEST(CFrameOps, AllocateAlignsTo64BytesAndRecordsTheOffset) {
  const CFrameOps* ops = CFrameOps::GetDefault();
  ASSERT_NE(ops, nullptr);
  EXPECT_EQ(ops->Allocate(Traits(8), 0, false).mData, nullptr);
  EXPECT_EQ(ops->Allocate(Traits(8), -1, false).mData, nullptr);

  // Frames of size 0 still get an aligned pointer, unlike a count of 0.
  CFramePointer empty = ops->Allocate(Traits(0), 1, false);
  ASSERT_NE(empty.mData, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(empty.mData) % 64, 0u);
  ops->Free(empty);

  for (int count : {1, 3, 17, 1000}) {
    CFramePointer frames = ops->Allocate(Traits(6), count, true);
    ASSERT_NE(frames.mData, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frames.mData) % 64, 0u);
    // The byte just before the frames holds the distance back to the start of the allocation. It
    // is 64, not 0, when malloc's pointer is already aligned, since the byte itself needs room; a
    // pointer 16 past a boundary gives 48.
    const unsigned offset = Bytes(frames)[-1];
    EXPECT_GE(offset, 1u);
    EXPECT_LE(offset, 64u);
    for (int i = 0; i < count * 6; ++i) ASSERT_EQ(Bytes(frames)[i], 0);
    EXPECT_EQ(frames.mFrameSize, 6);
    ops->Free(frames);  // the sanitizer checks that free gets malloc's pointer
  }
}

TEST(CFrameOps, SizesThatDoNotFitGiveNoMemory) {
  const CFrameOps* ops = CFrameOps::GetDefault();
  // (2^61 - 1) * 8 = 2^64 - 8 would wrap to -8 in 64 bits.
  EXPECT_EQ(ops->Allocate(Traits(8), std::numeric_limits<Int64>::max() / 4, false).mData, nullptr);
  // Here the product fits, but not together with the bytes added for alignment.
  EXPECT_EQ(ops->Allocate(Traits(1), std::numeric_limits<Int64>::max() - 10, false).mData, nullptr);
  EXPECT_EQ(ops->Allocate(Traits(-4), 10, false).mData, nullptr);
}

TEST(CFrameOps, SizeOfZeroAndCopy) {
  const CFrameOps* ops = CFrameOps::GetDefault();
  // The last argument chooses the unit: 1 gives bytes (10 * 8), 2 gives frames, and the other
  // values tried give 0.
  EXPECT_EQ(ops->SizeOf(Traits(8), 10, 1), 80);
  EXPECT_EQ(ops->SizeOf(Traits(8), 10, 2), 10);
  EXPECT_EQ(ops->SizeOf(Traits(8), 10, 0), 0);
  EXPECT_EQ(ops->SizeOf(Traits(8), 10, 3), 0);

  CFrameBlock block(Traits(8), 20, false);
  for (int i = 0; i < 160; ++i) Bytes(block)[i] = static_cast<unsigned char>(i);
  // Zero returns the position behind the cleared frames, 10 * 8 = 80 bytes on; byte 80 itself
  // keeps its value.
  CFramePointer past = ops->Zero(block, 10);
  EXPECT_EQ(Bytes(past), Bytes(block) + 80);
  for (int i = 0; i < 80; ++i) ASSERT_EQ(Bytes(block)[i], 0);
  EXPECT_EQ(Bytes(block)[80], 80);

  // Overlapping copy: frames 10..19 moved down by 5 frames.
  std::vector<unsigned char> expected(Bytes(block), Bytes(block) + 160);
  // memmove allows the overlap: bytes 80..159 land on 40..119, so Copy must return position 40 +
  // 80 = 120.
  std::memmove(expected.data() + 40, expected.data() + 80, 80);
  CFramePointer to = block;
  to.mData = Bytes(block) + 40;
  CFramePointer from = block;
  from.mData = Bytes(block) + 80;
  past = ops->Copy(to, from, 10);
  EXPECT_EQ(Bytes(past), Bytes(block) + 120);
  EXPECT_EQ(std::memcmp(expected.data(), Bytes(block), 160), 0);
}

TEST(CFrameOps, DefaultFramesAreNotObjects) {
  CFrameBlock a(Traits(4), 4, true), b(Traits(4), 4, true);
  // Default operations have no object for a frame, so CopyThroughObjects returns the destination
  // without advancing it.
  EXPECT_EQ(CFrameOps::GetDefault()->GetFrameObject(a), nullptr);
  CFramePointer past = CFrameOps::CopyThroughObjects(a, b, 4);
  EXPECT_EQ(past.mData, a.mData);
}

TEST(CFrameBlock, EmptyBlocks) {
  CFrameBlock block(Traits(8), 0, true);
  EXPECT_EQ(block.mData, nullptr);
  EXPECT_EQ(block.mCount, 0);
  CFrameBlock negative(Traits(8), -5, false);
  EXPECT_EQ(negative.mData, nullptr);
}

TEST(CFrameBlock, ConstructionWithoutMemoryThrows) {
  try {
    CFrameBlock block(Traits(16), std::numeric_limits<Int64>::max() / 8, false);
    FAIL() << "no exception";
  } catch (int code) {
    EXPECT_EQ(code, kNoxResultOutOfMemory);
  }
}

TEST(CFrameBlock, ResizeToTheSameCountChangesNothing) {
  CFrameBlock block(Traits(4), 10, false);
  std::memset(block.mData, 0x5A, 40);
  void* data = block.mData;
  // An equal count overrides the other arguments: neither keep = false nor zero = true touches the
  // 40 bytes.
  EXPECT_EQ(block.Resize(10, false, nullptr, true), 0);
  EXPECT_EQ(block.mData, data);
  EXPECT_EQ(Bytes(block)[39], 0x5A);
}

TEST(CFrameBlock, ResizeKeepsWhatFits) {
  CFrameBlock block(Traits(2), 100, false);
  // The values 1..200 are never 0, so a zeroed tail cannot be mistaken for kept data.
  for (int i = 0; i < 200; ++i) Bytes(block)[i] = static_cast<unsigned char>(i + 1);
  ASSERT_EQ(block.Resize(50, true, nullptr, false), 0);
  EXPECT_EQ(block.mCount, 50);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Bytes(block)[i], i + 1);

  ASSERT_EQ(block.Resize(100, true, nullptr, true), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Bytes(block)[i], i + 1);
  for (int i = 100; i < 200; ++i) ASSERT_EQ(Bytes(block)[i], 0);

  // Traits of another frame size: nothing is kept.
  CDataTraits wider = Traits(4);
  ASSERT_EQ(block.Resize(100, true, &wider, true), 0);
  EXPECT_EQ(block.mFrameSize, 4);
  for (int i = 0; i < 400; ++i) ASSERT_EQ(Bytes(block)[i], 0);
}

TEST(CFrameBlock, ResizeWithoutMemoryLeavesTheBlockAsItWas) {
  // Declared before the block, which keeps its address in mOps, so that it outlives the block.
  FailingOps ops;
  CDataTraits traits = Traits(8);
  traits.mOps = &ops;
  CFrameBlock block(traits, 4, true);
  void* data = block.mData;
  ops.mFail = true;
  EXPECT_EQ(block.Resize(8, true, nullptr, false), kNoxResultOutOfMemory);
  EXPECT_EQ(block.mData, data);
  EXPECT_EQ(block.mCount, 4);
  EXPECT_EQ(block.mOps, &ops);
  // A size that does not fit in 64 bits fails the same way.
  ops.mFail = false;
  EXPECT_EQ(block.Resize(std::numeric_limits<Int64>::max() / 2, false, nullptr, false),
            kNoxResultOutOfMemory);
  EXPECT_EQ(block.mData, data);
  // Resizing to nothing is not a failure.
  EXPECT_EQ(block.Resize(0, false, nullptr, false), 0);
  EXPECT_EQ(block.mData, nullptr);
}

TEST(CFrameBlock, TakeFromMovesTheAllocation) {
  CFrameBlock a(Traits(4), 3, true), b(Traits(8), 5, true);
  void* data = b.mData;
  a.TakeFrom(b);
  EXPECT_EQ(a.mData, data);
  EXPECT_EQ(a.mCount, 5);
  EXPECT_EQ(a.mFrameSize, 8);
  EXPECT_EQ(b.mData, nullptr);
  EXPECT_EQ(b.mCount, 0);
  // The emptied block keeps its own frame size.
  EXPECT_EQ(b.mFrameSize, 8);
  // Taking from itself must not drop the allocation.
  a.TakeFrom(a);
  EXPECT_EQ(a.mData, data);
}

}  // namespace
