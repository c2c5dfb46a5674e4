/*
 * Covers frames in ordinary memory from the block up: aligned blocks, the library and adapter that
 * describe them, the device that lays out traits and allocates, and the frames built on top.
 * Frames are made from a device, from traits, from a caller's planes, from a store or from a
 * mapped frame of another library, and each way settles who owns the pixels. The later tests
 * follow that ownership through copying, assignment, pooling and mapping, using block pointers and
 * the map and alias counters. Constructors report failure by throwing, so ThrownCode is used to
 * read the code.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "FrameCodes.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/memory/CMappedFrameBlock.h"
#include "portable-core/frames/memory/CMemoryBufferAdapterID.h"
#include "portable-core/frames/memory/CMemoryBufferFrame.h"
#include "portable-core/frames/memory/CMemoryBufferLibrary.h"
#include "portable-core/objects/SafeNew.h"
#include "tests/support/frames/CTestAdapterID.h"
#include "tests/support/frames/CTestFrame.h"
#include "tests/support/frames/CTestFrameDevice.h"
#include "tests/support/frames/FrameTestSpecs.h"

namespace {

CAbstractFrameSpec CPUSpec(int32_t format, int32_t width, int32_t height)
{
    return CAbstractFrameSpec(kFrameTypeMemoryBuffer, GetCPUAdapterID(), MakeTestTraits(format, width, height),
                              kFrameMapModeReadWrite, kFrameSubtypeDefault);
}

CMemoryBufferDevicePtr NewDevice()
{
    // Passing no adapter makes the device use the shared CPU adapter.
    return CMemoryBufferDevicePtr(new CMemoryBufferDevice(nullptr, nullptr));
}

TEST(CMemoryBufferBlockTest, AlignsTo16BytesUpToBits4AndToTheBitsAbove)
{
    // The alignment is 2 to the power of bits, but at least 16 bytes: 0 and 3 both give 16, 5
    // gives 32 and 12 gives 4096.
    const struct {
        int bits;
        uintptr_t alignment;
    } cases[] = {{0, 16}, {3, 16}, {4, 16}, {5, 32}, {6, 64}, {12, 4096}};
    for (const auto& c : cases) {
        // Eight blocks of differing size, 100 to 107 bytes, so that an address aligned by luck is
        // unlikely to pass.
        for (int round = 0; round < 8; ++round) {
            CMemoryBufferBlockPtr block(new CMemoryBufferBlock(100 + round, c.bits));
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block->GetAddress()) % c.alignment, 0u) << "bits " << c.bits;
            EXPECT_EQ(block->GetSize(), 100 + round);
            // The bits are reported as asked for, not as raised: a block made with 0 says 0
            // although its address is aligned to 16.
            EXPECT_EQ(block->GetAlignmentBits(), c.bits);
            EXPECT_FALSE(block->IsSlowMemory());
        }
    }
    // Blocks that cannot be had fail as an allocation does, and callers get
    // the out-of-memory code.
    CMemoryBufferBlockPtr refused;
    // One case has a negative size, the other an alignment of 2 to the power of 40 bytes. SafeNew
    // turns the failed construction into a code and leaves the pointer null.
    EXPECT_EQ(SafeNew(refused, -1, 4), kNoxResultOutOfMemory);
    EXPECT_EQ(SafeNew(refused, 16, 40), kNoxResultOutOfMemory);
    EXPECT_FALSE(refused);

    CMemoryBufferBlockPtr block(new CMemoryBufferBlock(48, 6));
    CLogText text;
    block->Print(text);
    char expected[128];
    // The addresses differ from run to run, so the expected text is formatted from the block
    // itself; %p requires void pointers.
    snprintf(expected, sizeof expected, "[Block:%p Address:%p Size:48]", static_cast<void*>(block.get()),
             static_cast<void*>(block->GetAddress()));
    EXPECT_STREQ(text.GetText(), expected);
}

TEST(CMemoryBufferLibraryTest, ServesMemoryBufferTypeWithDefaultAndSlowSubtypes)
{
    CCountedPtr<CMemoryBufferLibrary> library(new CMemoryBufferLibrary(0));
    EXPECT_STREQ(library->GetName(), "<MemoryBufferLibrary>");
    EXPECT_FALSE(library->GetHandle());
    // Both parts must match exactly. The Any values are not wildcards here: neither an open type
    // nor an open subtype is supported.
    const struct {
        CAbstractFrameType type;
        CAbstractFrameSubtype subtype;
        bool supported;
    } cases[] = {
        {kFrameTypeMemoryBuffer, kFrameSubtypeAny, false},  {kFrameTypeMemoryBuffer, kFrameSubtypeDefault, true},
        {kFrameTypeMemoryBuffer, kFrameSubtypeSlowMemory, true}, {kFrameTypeMemoryBuffer, kFrameSubtypeCVIOSurface, false},
        {kFrameTypeAbstract, kFrameSubtypeDefault, false},   {kFrameTypeAny, kFrameSubtypeDefault, false},
        {kFrameTypeCoreVideo, kFrameSubtypeDefault, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(library->SupportsFrameType(c.type, c.subtype), c.supported) << c.type << "/" << c.subtype;
}

TEST(CMemoryBufferAdapterIDTest, EveryCPUAdapterIsTheSameAndHashesAlike)
{
    const CCountedPtr<CAbstractAdapterID> a(new CMemoryBufferAdapterID(nullptr));
    const CCountedPtr<CAbstractAdapterID> b(new CMemoryBufferAdapterID(nullptr));
    // An adapter of another class that also reports a CPU, so sameness cannot rest on the class or
    // the address.
    const CCountedPtr<CAbstractAdapterID> otherCPU = CTestAdapterID::MakeCPU();
    const CCountedPtr<CAbstractAdapterID> gpu = CTestAdapterID::MakeGPU("GPU");
    EXPECT_TRUE(a->IsSameAdapter(b.get()));
    EXPECT_TRUE(a->IsSameAdapter(otherCPU.get()));
    EXPECT_FALSE(a->IsSameAdapter(gpu.get()));
    EXPECT_FALSE(a->IsSameAdapter(nullptr));
    EXPECT_TRUE(a->IsCPU());
    EXPECT_EQ(a->GetManufacturer(), kGPUManufacturerCPU);

    const NoxHash128State ha = a->GetHash();
    const NoxHash128State hb = b->GetHash();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ha.accumulator[i], hb.accumulator[i]);
    // Equal hashes alone would also pass if nothing were hashed, so the state must differ from a
    // fresh one too.
    EXPECT_NE(std::memcmp(ha.accumulator, CAbstractAdapterID::NewHashState().accumulator, sizeof ha.accumulator), 0);

    CLogText text, fields;
    a->Print(text);
    a->PrintFields(fields);
    EXPECT_EQ(std::string(text.GetText()), std::string("[MemoryBufferAdapter ") + fields.GetText() + "]");
    // Compares pointers: repeated calls give the same shared adapter.
    EXPECT_EQ(GetCPUAdapterID(), GetCPUAdapterID());
}

TEST(CMemoryBufferDeviceTest, TakesOnlyCPUAdapters)
{
    const CMemoryBufferDevicePtr shared = NewDevice();
    EXPECT_EQ(shared->GetAdapterID(), GetCPUAdapterID());
    EXPECT_EQ(shared->GetType(), kFrameTypeMemoryBuffer);
    EXPECT_EQ(shared->GetAlignmentBitsForPlanes(), 4);
    EXPECT_EQ(shared->GetAlignmentBitsForOuterBlock(), 6);

    const CCountedPtr<CAbstractAdapterID> cpu = CTestAdapterID::MakeCPU();
    // A CPU adapter that is passed in is kept itself, not swapped for the shared one, although the
    // two count as the same.
    EXPECT_EQ(CMemoryBufferDevicePtr(new CMemoryBufferDevice(cpu, nullptr))->GetAdapterID(), cpu);
    // The constructor has no other way to refuse an adapter than to throw, and a GPU adapter has a
    // code of its own.
    EXPECT_EQ(ThrownCode([] {
                  CMemoryBufferDevicePtr(new CMemoryBufferDevice(CTestAdapterID::MakeGPU("GPU"), nullptr));
              }),
              kAFResultRequiresCPUAdapterID);

    CLogText text, fields;
    shared->Print(text);
    shared->PrintFields(fields);
    // The device prints the common fields and adds its two default alignments, which are the 4 and
    // 6 checked above.
    EXPECT_EQ(std::string(text.GetText()),
              std::string("[") + fields.GetText() + " PlaneAlignBits:4 BlockAlignBits:6]");
}

TEST(CMemoryBufferDeviceTest, MakesBlocksAndFramesOrNullForTraitsItCannotLayOut)
{
    const CMemoryBufferDevicePtr device = NewDevice();
    CImageTraits traits = MakeTestTraits(12, 8, 2);
    // -1 asks for the device's defaults: planes at 4 bits, which sets the size, and the block at 6
    // bits, hence the check against 64.
    const CMemoryBufferBlockPtr block = device->MakeMemoryBufferBlock(traits, -1, -1);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->GetSize(), static_cast<int32_t>(traits.GetAdjacentAllocationSize(4)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block->GetAddress()) % 64, 0u);
    // Plane and block alignment are separate: 6 bits for the planes changes the size, 12 bits for
    // the block puts its start on a multiple of 4096.
    const CMemoryBufferBlockPtr wide = device->MakeMemoryBufferBlock(traits, 6, 12);
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetSize(), static_cast<int32_t>(traits.GetAdjacentAllocationSize(6)));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide->GetAddress()) % 4096, 0u);

    // A component order that names plane 0 twice cannot be laid out.
    traits.mFormat.mComponentOrder = 0x0013;
    EXPECT_FALSE(device->MakeMemoryBufferBlock(traits, -1, -1));
    const CAbstractFrameSpec bad(kFrameTypeMemoryBuffer, nullptr, traits, kFrameMapModeReadWrite,
                                 kFrameSubtypeDefault);
    // MakeFrame answers null for traits it cannot lay out, while the constructor called directly
    // throws. Callers of the device therefore have to check for null.
    EXPECT_FALSE(device->MakeFrame(bad));
    EXPECT_EQ(ThrownCode([&] { CMemoryBufferFramePtr(new CMemoryBufferFrame(device, bad)); }),
              kNoxResultGenericFailure);

    const CAbstractFramePtr frame = device->MakeFrame(CPUSpec(7, 16, 4));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetDevice(), device);
}

// The small NV12 picture whose chroma plane a 64-byte layout would put past
// the end of its 16-byte-sized block.
TEST(CMemoryBufferFrameTest, SmallNV12PictureFitsItsBlock)
{
    const CMemoryBufferFramePtr frame(new CMemoryBufferFrame(NewDevice(), CPUSpec(12, 8, 2)));
    const CImageBufferSpec& buffer = frame->GetBufferSpec();
    uint8_t* const begin = frame->GetBlock()->GetAddress();
    uint8_t* const end = begin + frame->GetBlock()->GetSize();
    EXPECT_EQ(buffer.mPlanes[0], begin);
    // Planes follow the device's plane default of 4 bits, so 16 bytes is the most that can be
    // relied on within a block.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.mPlanes[1]) % 16, 0u);
    EXPECT_LE(buffer.mPlanes[1] + buffer.GetPlaneByteSize(1), end);
    // Shows that the block's own 64-byte alignment is not used to place the planes; that would
    // move the chroma plane to offset 64 or beyond.
    EXPECT_LT(buffer.mPlanes[1] - begin, 64);
}

TEST(CMemoryBufferFrameTest, ResourceUsageAddsPlanesAndBookkeeping)
{
    const CAbstractFrameSpec spec(kFrameTypeMemoryBuffer, nullptr, MakeExactTraits(1, 1920, 1080),
                                  kFrameMapModeReadWrite, kFrameSubtypeDefault);
    const CMemoryBufferFramePtr frame(new CMemoryBufferFrame(NewDevice(), spec));
    // The qualified call skips the override and gives the share of the base class alone.
    const int64_t base = frame->CAbstractFrame::GetResourceUsage(1);
    // 3110400 is 1920 x 1080 x 3 / 2, the planes at 12 bits a pixel without padding. 160 is the
    // fixed amount added on top.
    EXPECT_EQ(frame->GetResourceUsage(1), base + 3110400 + 160);
    // For this other argument the memory frame adds nothing to the base figure.
    EXPECT_EQ(frame->GetResourceUsage(2), frame->CAbstractFrame::GetResourceUsage(2));
}

TEST(CMemoryBufferFrameTest, MapAnswersItsOwnPlanes)
{
    const CMemoryBufferFramePtr frame(new CMemoryBufferFrame(NewDevice(), CPUSpec(12, 64, 32)));
    // Starts at a value other than 0, so the check below proves that Map wrote the code.
    AFResult code = -1;
    CAbstractFrameMappedLock mapped = frame->Map(kFrameMapModeReadWrite, 0, &code);
    ASSERT_EQ(code, 0);
    // Goes through all four plane slots, so those that the format does not use must agree as well.
    for (int plane = 0; plane < 4; ++plane)
        EXPECT_EQ(mapped.mBuffer.mPlanes[plane], frame->GetBufferSpec().mPlanes[plane]);
    EXPECT_TRUE(mapped.mBuffer.IsEqual(frame->GetBufferSpec()));
}

TEST(CMemoryBufferFrameTest, FormsThreeAndFourMakeTheirSpec)
{
    const CMemoryBufferDevicePtr device = NewDevice();
    const CImageTraits traits = MakeTestTraits(7, 16, 8);

    // With both pointers null the frame makes a CPU device of its own and allocates a block from
    // it.
    const CMemoryBufferFramePtr own(new CMemoryBufferFrame(traits, nullptr, nullptr, kFrameMapModeRead));
    EXPECT_EQ(own->GetSpec().GetType(), kFrameTypeMemoryBuffer);
    EXPECT_EQ(own->GetSpec().GetSubtype(), kFrameSubtypeDefault);
    EXPECT_EQ(own->GetSpec().GetMapMode(), kFrameMapModeRead);
    EXPECT_TRUE(own->GetSpec().GetAdapterID()->IsCPU());
    EXPECT_TRUE(dynamic_cast<CMemoryBufferDevice*>(own->GetDevice().get()));
    EXPECT_TRUE(own->GetBlock());

    // The creator's planes are taken as given and no block is held.
    CImageBufferSpec buffer;
    // Assigns only the traits part of the buffer; the plane pointers are filled in separately.
    static_cast<CImageTraits&>(buffer) = traits;
    // 16 x 8 pixels of four bytes, 512 in all. The frame only borrows this array, which must
    // outlive it; being declared first, it is destroyed last.
    uint8_t pixels[16 * 8 * 4];
    buffer.mPlanes[0] = pixels;
    const CMemoryBufferFramePtr borrowed(new CMemoryBufferFrame(buffer, device, kFrameMapModeReadWrite));
    EXPECT_EQ(borrowed->GetBufferSpec().mPlanes[0], pixels);
    EXPECT_FALSE(borrowed->GetBlock());
    EXPECT_EQ(borrowed->GetDevice(), device);

    CImageBufferSpec slow = buffer;
    // The flag in the traits decides the subtype: the same planes without it gave an ordinary
    // frame.
    slow.mFlags |= kImageFlagSlowMemory;
    EXPECT_EQ(CMemoryBufferFramePtr(new CMemoryBufferFrame(slow, device, kFrameMapModeReadWrite))
                  ->GetSpec()
                  .GetSubtype(),
              kFrameSubtypeSlowMemory);
    // Slow traits ask for slow memory, which a block of the device is not.
    EXPECT_EQ(ThrownCode([&] {
                  CMemoryBufferFramePtr(new CMemoryBufferFrame(static_cast<const CImageTraits&>(slow), nullptr, device,
                                                               kFrameMapModeReadWrite));
              }),
              kNoxResultUnexpected);
}

TEST(CMemoryBufferFrameTest, CopiesShareTheBlockAndAssignmentRefusesPooledFrames)
{
    const CMemoryBufferDevicePtr device = NewDevice();
    const CMemoryBufferFramePtr a(new CMemoryBufferFrame(device, CPUSpec(7, 16, 8)));
    // The copy takes another reference to the block and no new pixels, so a write through one
    // frame shows in the other.
    const CMemoryBufferFramePtr copy(new CMemoryBufferFrame(*a));
    EXPECT_EQ(copy->GetBlock(), a->GetBlock());
    EXPECT_EQ(copy->GetBufferSpec().mPlanes[0], a->GetBufferSpec().mPlanes[0]);
    EXPECT_EQ(copy->GetDevice(), device);

    const CMemoryBufferFramePtr b(new CMemoryBufferFrame(NewDevice(), CPUSpec(1, 32, 16)));
    // Kept for the check after the assignment: b takes over the block and spec of a, from another
    // device, but stays with its own device.
    const CAbstractFrameDevicePtr bDevice = b->GetDevice();
    *b = *a;
    EXPECT_EQ(b->GetBlock(), a->GetBlock());
    EXPECT_TRUE(b->GetSpec().IsEqual(a->GetSpec()));
    EXPECT_EQ(b->GetDevice(), bDevice);
    *b = *b;
    // Assigning a frame to itself must not drop the block it is about to take.
    EXPECT_EQ(b->GetBlock(), a->GetBlock());

    const CAbstractFrameStorePtr store(new CAbstractFrameStore(device, CPUSpec(7, 16, 8)));
    const CAbstractFramePtr pooled = store->AcquireFrame(true);
    auto* pooledFrame = dynamic_cast<CMemoryBufferFrame*>(pooled.get());
    ASSERT_NE(pooledFrame, nullptr);
    const CMemoryBufferBlockPtr pooledBlock = pooledFrame->GetBlock();
    // Refused in both directions. A pooled frame has to keep the block and spec of its store, and
    // a block lent to an outside frame could be handed out again while still in use. Only
    // assigning the pooled frame to itself, as at the end, goes through.
    EXPECT_EQ(ThrownCode([&] { *pooledFrame = *a; }), kNoxResultInvalidPointer);
    EXPECT_EQ(ThrownCode([&] { *a = *pooledFrame; }), kNoxResultInvalidPointer);
    // The refusal comes before anything is changed, so the pooled frame still has its block.
    EXPECT_EQ(pooledFrame->GetBlock(), pooledBlock);
    *pooledFrame = *pooledFrame;
}

TEST(CMemoryBufferFrameTest, StoreFramesKeepTheirBlockInThePool)
{
    const CMemoryBufferDevicePtr device = NewDevice();
    const CAbstractFrameStorePtr store(new CAbstractFrameStore(device, CPUSpec(12, 64, 32)));
    EXPECT_EQ(ThrownCode([] { CMemoryBufferFramePtr(new CMemoryBufferFrame(CAbstractFrameStorePtr())); }),
              kNoxResultInvalidPointer);
    // A plain pointer, so the test itself does not keep the block alive. It is only compared,
    // never followed.
    const CMemoryBufferBlock* block = nullptr;
    {
        const CAbstractFramePtr frame = store->AcquireFrame(true);
        // The frame goes back to the store at the end of this scope, which makes it available to
        // the next request.
        block = dynamic_cast<CMemoryBufferFrame&>(*frame).GetBlock().get();
    }
    const CAbstractFramePtr again = store->AcquireFrame(true);
    // The same address shows that the block was reused and not allocated anew.
    EXPECT_EQ(dynamic_cast<CMemoryBufferFrame&>(*again).GetBlock().get(), block);

    // A store made from a device set holds frames of the set's CPU device.
    const CAbstractFrameDeviceSetPtr set(new CAbstractFrameDeviceSet(nullptr, false, nullptr));
    set->AddDevice(device);
    // No device is given here; the store finds one in the set that suits the spec.
    const CAbstractFrameStorePtr fromSet(new CAbstractFrameStore(CPUSpec(12, 64, 32), set));
    const CAbstractFramePtr setFrame = fromSet->AcquireFrame(true);
    ASSERT_TRUE(dynamic_cast<CMemoryBufferFrame*>(setFrame.get()));
    EXPECT_EQ(setFrame->GetDevice(), device);

    // A store whose device is no CPU device cannot hold CPU frames.
    const CAbstractFrameDevicePtr other(new CTestFrameDevice(kFrameTypeMemoryBuffer));
    const CAbstractFrameStorePtr foreign(new CAbstractFrameStore(other, CPUSpec(12, 64, 32)));
    EXPECT_EQ(ThrownCode([&] { CMemoryBufferFramePtr(new CMemoryBufferFrame(foreign)); }), kNoxResultInvalidPointer);
}

TEST(CMappedFrameBlockTest, CPUViewOfAnotherLibrarysFrameKeepsItMapped)
{
    const CAbstractFrameDevicePtr otherDevice(new CTestFrameDevice(kFrameTypeCoreVideo));
    const CCountedPtr<CTestFrame> source(new CTestFrame(MakeTestSpec(kFrameTypeCoreVideo, 12, 64, 32), otherDevice));
    {
        // Mapping happens in the constructor and lasts as long as the block, so the block's
        // lifetime is that of the mapping.
        CMappedFrameBlockPtr mapped(new CMappedFrameBlock(source, kFrameMapModeRead, -1));
        // Memory mapped from another library's frame counts as slow, and the view below takes its
        // subtype from this.
        EXPECT_TRUE(mapped->IsSlowMemory());
        EXPECT_EQ(mapped->GetResult(), 0);
        EXPECT_EQ(mapped->GetAddress(), mapped->GetBufferSpec().mPlanes[0]);
        // The planes lie where the source put them, so the size is worked out with 0 alignment
        // bits.
        EXPECT_EQ(mapped->GetSize(), static_cast<int32_t>(mapped->GetBufferSpec().GetAdjacentAllocationSize(0)));
        EXPECT_EQ(mapped->GetLockedFrame().GetFrame(), source);
        EXPECT_EQ(source->mMapCalls.load(), 1);

        const CMemoryBufferFramePtr view(new CMemoryBufferFrame(mapped, nullptr));
        EXPECT_EQ(view->GetSpec().GetSubtype(), kFrameSubtypeSlowMemory);
        EXPECT_EQ(view->GetSpec().GetMapMode(), kFrameMapModeRead);
        EXPECT_EQ(view->GetBufferSpec().mPlanes[0], mapped->GetBufferSpec().mPlanes[0]);
        // The view records the source as its parent, not the block in between.
        EXPECT_EQ(view->GetAliasingParent().GetFrame(), source);
        // Read while the view exists and checked further down, so that the final count of 0 means
        // the alias was really taken and given back.
        const int32_t aliasesWithView = source->GetAliasCounter();
        const CMemoryBufferFramePtr copy(new CMemoryBufferFrame(*view));
        // Drops the test's own reference; the view and the copy still share the block.
        mapped.reset();
        // The view and its copy keep the mapping open.
        EXPECT_EQ(source->mUnmapCalls.load(), 0);
        EXPECT_NE(aliasesWithView, 0);
        CLogText text;
        copy->GetBlock()->Print(text);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves out the changing address.
        EXPECT_EQ(std::string(text.GetText()).rfind("[CMappedFrameBlock:", 0), 0u);
    }
    // The last holder went with the scope. One map is matched by exactly one unmap, however many
    // frames shared the block.
    EXPECT_EQ(source->mUnmapCalls.load(), 1);
    EXPECT_EQ(source->GetAliasCounter(), 0);
    EXPECT_EQ(source->GetMapCounter(), 0);
}

TEST(CMappedFrameBlockTest, CPUViewOfACPUFrameIsOrdinaryMemoryAndFailuresThrowTheirCode)
{
    const CMemoryBufferFramePtr cpu(new CMemoryBufferFrame(NewDevice(), CPUSpec(7, 16, 8)));
    {
        // A frame already in CPU memory is mapped in place: the block has the frame's own address
        // and is not slow, so the view gets the default subtype.
        const CMappedFrameBlockPtr mapped(new CMappedFrameBlock(cpu, kFrameMapModeReadWrite, 0));
        EXPECT_FALSE(mapped->IsSlowMemory());
        EXPECT_EQ(mapped->GetAddress(), cpu->GetBufferSpec().mPlanes[0]);
        const CMemoryBufferFramePtr view(new CMemoryBufferFrame(mapped, nullptr));
        EXPECT_EQ(view->GetSpec().GetSubtype(), kFrameSubtypeDefault);
    }
    // View and block are gone, so the frame is no longer mapped.
    EXPECT_EQ(cpu->GetMapCounter(), 0);

    const CAbstractFrameDevicePtr otherDevice(new CTestFrameDevice(kFrameTypeCoreVideo));
    const CCountedPtr<CTestFrame> failing(new CTestFrame(MakeTestSpec(kFrameTypeCoreVideo), otherDevice));
    // Makes the source refuse to be mapped; the block's constructor must pass on this very code.
    failing->mMapFailure = kAFResultNotMappable;
    EXPECT_EQ(ThrownCode([&] { CMappedFrameBlockPtr(new CMappedFrameBlock(failing, kFrameMapModeRead, 0)); }),
              kAFResultNotMappable);
    // The block was never finished and its destructor does not run, so the alias taken on the way
    // must be given back before the exception leaves.
    EXPECT_EQ(failing->GetAliasCounter(), 0);
    // A null frame and, below, a null block are refused with the invalid pointer code.
    EXPECT_EQ(ThrownCode([] { CMappedFrameBlockPtr(new CMappedFrameBlock(nullptr, kFrameMapModeRead, 0)); }),
              kNoxResultInvalidPointer);
    EXPECT_EQ(ThrownCode([] { CMemoryBufferFramePtr(new CMemoryBufferFrame(CMappedFrameBlockPtr(), nullptr)); }),
              kNoxResultInvalidPointer);
}

}  // namespace
