// Builds engine RAM video buffers from the input (FourCC, size, aspect pair,
// flags, storage size), each in storage that ends at a guard page, wraps
// them as frames and converts one into the other through the engine's frame
// conversion. Each run ends in a result; a read or write past the storage
// faults on the guard page.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/buffers/KTAVBufferRAM.h"
#include "engine/buffers/KTAVMediaBufferWriteLock.h"
#include "engine/buffers/KTAVMemoryPoolProviderInterface.h"
#include "engine/buffers/KTAVMemoryPoolRAM.h"
#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/frames/KTAVFrameBridge.h"
#include "engine/frames/KTAVFrameConversion.h"
#include "engine/frames/KTAVFrameResults.h"
#include "engine/manager/KTAVManager.h"
#include "tests/support/GuardedMemory.h"

namespace {

// Input bytes pick an entry by remainder, so with 14 entries byte 15 selects I420; adding or
// moving an entry changes what stored inputs mean. H264 and the zero code go through the same path
// as the raw layouts.
const KTAVFourCC kCodes[] = {KTAVMakeFourCC("NV12"), KTAVMakeFourCC("I420"), KTAVMakeFourCC("YV12"),
                             KTAVMakeFourCC("YUY2"), KTAVMakeFourCC("UYVY"), KTAVMakeFourCC("RGB3"),
                             KTAVMakeFourCC("RGBA"), KTAVMakeFourCC("BGRA"), KTAVMakeFourCC("RGB6"),
                             KTAVMakeFourCC("P010"), KTAVMakeFourCC("IYUV"), KTAVMakeFourCC("BGR3"),
                             KTAVMakeFourCC("H264"), 0};

// Reading past the end yields zeros instead of failing, so even an empty input describes two
// buffers. The bytes are borrowed and must outlive the reader.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

// Every block ends at a guard page; its start is 16-byte aligned.
class GuardPagedPool : public KTAVMemoryPoolRAM {
public:
    GuardPagedPool() : KTAVMemoryPoolRAM("fuzz", 0, 0) {}
    // Clear() has to run here: by the time the base destructor runs, mBlocks is gone and virtual
    // calls no longer reach this FreeRaw.
    ~GuardPagedPool() override { Clear(); }

protected:
    unsigned char* AllocateRaw(const long long& size) override
    {
        // The 16 spare bytes leave room for rounding the start down. With size 100 and an end that
        // is a multiple of 16, the block starts 112 bytes before the end, still inside the 116
        // allocated.
        auto memory = std::make_unique<GuardedMemory>(static_cast<size_t>(size) + 16);
        const uintptr_t end = reinterpret_cast<uintptr_t>(memory->End());
        auto* block = reinterpret_cast<unsigned char*>((end - static_cast<uintptr_t>(size)) & ~uintptr_t{15});
        mBlocks.emplace_back(block, std::move(memory));
        return block;
    }
    unsigned char* ReallocateRaw(unsigned char*, const long long&) override { return nullptr; }
    void FreeRaw(unsigned char* buffer) override
    {
        // The lookup key is the rounded address that was handed out. Erasing the entry destroys
        // its GuardedMemory; an unknown address is ignored.
        for (auto it = mBlocks.begin(); it != mBlocks.end(); ++it)
            if (it->first == buffer) {
                mBlocks.erase(it);
                return;
            }
    }
    // A reused or grown block would keep the guard page where an earlier size put it, so both are
    // refused.
    bool CanReuse(const long long&, const long long&) override { return false; }
    bool CanGrow(const long long&, const long long&) override { return false; }

private:
    std::vector<std::pair<unsigned char*, std::unique_ptr<GuardedMemory>>> mBlocks;
};

class GuardPagedPools : public KTAVMemoryPoolProviderInterface {
public:
    std::shared_ptr<KTAVMemoryPoolRAM> GetMemoryPoolRAM() const override { return mPool; }
    std::shared_ptr<KTAVMemoryPoolGPU> GetMemoryPoolGPU(uint64_t) const override { return nullptr; }

private:
    std::shared_ptr<KTAVMemoryPoolRAM> mPool = std::make_shared<GuardPagedPool>();
};

// One conversion for the whole run, so that the hub is built once.
KTAVFrameConversion& Conversion()
{
    // The static initializer runs once, and the conversion is never deleted, so no destructor runs
    // for it at exit.
    static KTAVFrameConversion* const sConversion = [] {
        KTAVManager::GetInstance();
        // Install gets this object's address, so it needs static storage rather than the lambda's
        // scope.
        static GuardPagedPools sPools;
        KTAVMemoryPoolProviderInterface::Install(&sPools);
        return new KTAVFrameConversion(CAbstractFrameSpec(), CManagedFrameConversion::kStoreGiven,
                                       kFrameAliasModeBlit, kFrameOpModeAssignOrConstruct, nullptr, nullptr,
                                       CImageConversionOptions());
    }();
    return *sConversion;
}

// Takes nine input bytes, or ten when flag bit 2 is set, so the second buffer's description starts
// where the first one stopped. Returns null if no buffer could be made.
KTAVVideoBufferPtr MakeBuffer(Reader& in)
{
    const KTAVFourCC fourCC = kCodes[in.Byte() % (sizeof kCodes / sizeof kCodes[0])];
    // Zero sizes are possible: width runs from 0 to 299, height from 0 to 199.
    const int32_t width = in.Word() % 300;
    const int32_t height = in.Word() % 200;
    KTAVVideoFormat format(KTAVVideoFormat::MakeSize(width, height), fourCC, 709, 30.0);
    // The signed casts let zero and negative aspect values through.
    format.mAspectNumerator = static_cast<int8_t>(in.Byte());
    format.mAspectDenominator = static_cast<int8_t>(in.Byte());
    const uint8_t flags = in.Byte();
    format.mInterlaced = flags & 1;
    format.mFieldOrder = (flags >> 1) & 1;
    // The storage: what the planes need, give or take.
    const CImageTraits traits = MakeImageTraitsForVideoFormat(std::make_shared<KTAVVideoFormat>(format));
    const uint32_t needed = traits.GetAdjacentAllocationSize(0);
    const int32_t delta = static_cast<int8_t>(in.Byte());
    // Signed 64-bit arithmetic keeps a small need with a negative delta from wrapping: 100 needed
    // and delta byte 0x80 (-128) give -28, which becomes 1 below. An all-ones need gets 64 bytes,
    // and its delta byte is still consumed.
    int64_t size = needed == 0xFFFFFFFFu ? 64 : static_cast<int64_t>(needed) + delta;
    if (size <= 0)
        size = 1;
    // The storage size is settled before the stride is altered below, so a changed stride
    // describes rows that the allocation was not sized for.
    KTAVVideoBufferPtr buffer = KTAVVideoBuffer::GetVideoBuffer_RAM("fuzz", format, static_cast<uint32_t>(size), false);
    if (!buffer)
        return nullptr;
    // The format may lie about its rows.
    if (flags & 4)
        buffer->GetVideoFormat()->mStride += static_cast<int8_t>(in.Byte());
    std::shared_ptr<KTAVBufferRAM> ram;
    // Declared after ram, the lock is released first, and it ends with this function, before any
    // conversion starts. The fill is the same on every run for a given capacity.
    KTAVMediaBufferWriteLock lock(buffer, &ram);
    if (lock.IsLocked() && ram->GetData())
        for (int64_t i = 0; i < ram->GetCapacity(); ++i)
            ram->GetData()[i] = static_cast<uint8_t>(i * 7);
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Must come before MakeBuffer, because the first call installs the guarded pools.
    KTAVFrameConversion& conversion = Conversion();
    Reader in(data, size);
    const KTAVVideoBufferPtr input = MakeBuffer(in);
    const KTAVVideoBufferPtr output = MakeBuffer(in);
    if (!input || !output)
        return 0;
    // The conversion object is shared by all runs, so its options are reset to keep one input's
    // settings from reaching the next.
    conversion.mOptions = CImageConversionOptions();
    conversion.mOptions.mScalingMode = in.Byte() % 17;
    const CKTAVFramePtr source = conversion.MakeFrameForBuffer(input);
    const CKTAVFramePtr dest = conversion.MakeFrameForBuffer(output);
    if (!source || !dest)
        return 0;
    // Any status is accepted, errors included; it is only passed through the result mapping so
    // that this code runs too.
    const AFResult af = conversion.GetConverter()->Convert(CAbstractFramePtr(source), CAbstractFramePtr(dest),
                                                           conversion, nullptr, "fuzz", nullptr);
    (void)KTAVResultFromAFResult(static_cast<uint32_t>(af));
    return 0;
}
