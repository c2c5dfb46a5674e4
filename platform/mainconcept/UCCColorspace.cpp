/*
 * Packs pictures into opaque frame-buffer records and scales or converts one into another through
 * MCSwscaleScale. UCC_InitFrameBuffer must fill both records first; UCC_Transform then reads them
 * back with ReadPicture, picks quality and field handling from the parameter record and maps the
 * scaler's result to a kUCC code. The record fields are moved with memcpy at fixed byte offsets.
 * The test controls share process-wide atomics with the transform, so a forced result and the last
 * seen parameters apply across handles.
 */
#include "platform/mainconcept/UCCColorspace.h"

#include "platform/mainconcept/MCSwscalePicture.h"
#include "platform/mainconcept/testing/UCCColorspaceTesting.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {

// What UCC_InitFrameBuffer keeps in the record: a mark, the data pointer
// and a copy of the layout, away from the fields callers set.
constexpr size_t kMarkOffset = 0;
constexpr size_t kDataOffset = 8;
constexpr size_t kLayoutOffset = 200;
constexpr uint32_t kMark = 0x46434355; // "UCCF"
static_assert(kLayoutOffset + sizeof(UCCFrameLayout) <= kUCCFrameBufferSize, "layout fits the record");

constexpr size_t kInterlacedOffset = 8;
constexpr size_t kFilterOffset = 20;

struct UCCTransformHandle {
    uint32_t mark = kMark;
};

std::atomic<bool> gCreateFails{false};
// -1 means that nothing is forced, so -1 itself cannot be forced.
std::atomic<int> gForcedResult{-1};
std::atomic<int> gTransformCount{0};
std::atomic<int> gLastInterlaced{-1};
std::atomic<int> gLastFilter{-1};

int32_t ReadInt32(const void* record, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof(value));
    return value;
}

// The picture a record describes; false for a record without data or with
// a zero layout.
bool ReadPicture(const void* record, MCSwscalePicture* picture)
{
    const auto* bytes = static_cast<const uint8_t*>(record);
    uint32_t mark = 0;
    std::memcpy(&mark, bytes + kMarkOffset, sizeof(mark));
    uint8_t* data = nullptr;
    std::memcpy(&data, bytes + kDataOffset, sizeof(data));
    UCCFrameLayout layout;
    std::memcpy(&layout, bytes + kLayoutOffset, sizeof(layout));
    // The mark tells a filled record from one that was only zeroed. The layout's arrays hold 4
    // planes, so the count is checked before the loop indexes them.
    if (mark != kMark || !data || layout.planeCount == 0 || layout.planeCount > 4 || layout.width == 0
        || layout.height == 0 || layout.width > 65536 || layout.height > 65536)
        return false;
    picture->fourCC = layout.fourCC;
    picture->width = static_cast<int32_t>(layout.width);
    picture->height = static_cast<int32_t>(layout.height);
    picture->planeCount = static_cast<int32_t>(layout.planeCount);
    for (uint32_t p = 0; p < layout.planeCount; ++p) {
        // A plane must lie inside the picture's total size.
        const uint64_t end = static_cast<uint64_t>(layout.offset[p])
            + static_cast<uint64_t>(layout.stride[p]) * layout.planeHeight[p];
        // The sum is 64-bit because a stride and a plane height of 65536 multiply to 2^32, which
        // would wrap to 0 in 32 bits and pass. The stride must also fit the signed field it is
        // cast to.
        if (end > layout.totalSize || layout.stride[p] > 0x7fffffffu)
            return false;
        picture->plane[p] = data + layout.offset[p];
        picture->stride[p] = static_cast<int32_t>(layout.stride[p]);
    }
    return true;
}

} // namespace

UCCHandle UCC_Create(UCCCallbackFunction)
{
    if (gCreateFails.load())
        return nullptr;
    return new (std::nothrow) UCCTransformHandle();
}

int UCC_InitFrameBuffer(void* frameBuffer, uint8_t* data, const UCCFrameLayout* layout)
{
    if (!frameBuffer || !layout)
        return kUCCInvalidParameter;
    auto* bytes = static_cast<uint8_t*>(frameBuffer);
    std::memcpy(bytes + kMarkOffset, &kMark, sizeof(kMark));
    // Only the pointer is stored, so the pixels must outlive every transform that uses this
    // record; the layout is copied. Null data is accepted here and refused by ReadPicture.
    std::memcpy(bytes + kDataOffset, &data, sizeof(data));
    std::memcpy(bytes + kLayoutOffset, layout, sizeof(*layout));
    return kUCCOk;
}

int UCC_Transform(UCCHandle handle, void* destination, const void* source, const void* parameters)
{
    // Counted and recorded ahead of the forced result and the checks, so calls that are forced or
    // rejected show up in the test controls too.
    gTransformCount.fetch_add(1);
    if (parameters) {
        gLastInterlaced.store(ReadInt32(parameters, kInterlacedOffset));
        gLastFilter.store(ReadInt32(parameters, kFilterOffset));
    }
    const int forced = gForcedResult.load();
    if (forced != -1)
        return forced;
    if (!handle || !destination || !source || !parameters)
        return kUCCInvalidParameter;
    MCSwscalePicture from;
    MCSwscalePicture to;
    if (!ReadPicture(source, &from) || !ReadPicture(destination, &to))
        return kUCCInvalidParameter;
    const int32_t filter = ReadInt32(parameters, kFilterOffset);
    // 0 is best, 1 is good, and any other value, negatives included, falls to fast.
    const MCSwscaleQuality quality = filter == 0 ? MCSwscaleQuality::Best
        : filter == 1                            ? MCSwscaleQuality::Good
                                                 : MCSwscaleQuality::Fast;
    const bool interlaced = ReadInt32(parameters, kInterlacedOffset) != 0;
    switch (MCSwscaleScale(from, to, quality, interlaced)) {
    case MCSwscaleResult::Ok:
        return kUCCOk;
    case MCSwscaleResult::OutOfMemory:
        return kUCCOutOfMemory;
    case MCSwscaleResult::Unsupported:
        break;
    }
    return kUCCInvalidParameter;
}

void UCC_Destroy(UCCHandle handle)
{
    // The cast restores the type UCC_Create made; deleting null does nothing.
    delete static_cast<UCCTransformHandle*>(handle);
}

void UCCTesting_SetCreateFails(bool fails)
{
    gCreateFails.store(fails);
}

void UCCTesting_SetTransformResult(int result)
{
    gForcedResult.store(result);
}

int UCCTesting_GetTransformCount()
{
    return gTransformCount.load();
}

int UCCTesting_GetLastInterlacedParameter()
{
    return gLastInterlaced.load();
}

int UCCTesting_GetLastFilterParameter()
{
    return gLastFilter.load();
}
