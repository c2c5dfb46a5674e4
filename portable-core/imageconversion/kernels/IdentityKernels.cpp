// Copies into a buffer of the same pixel format, one per geometry mode: at
// full size (any format, staging slow sources row by row), deinterlaced, at
// half height, half width and one fourth (8-bit components). Planes are
// handled one by one and never mix; every component is filtered alike. The
// halving copies drop an odd last row or element, which has no partner.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "portable-core/base/NoxCpuFeatures.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/PlaneRows.h"
#include "portable-core/imageconversion/kernels/PlaneWorkItem.h"
#include "portable-core/imageconversion/kernels/QVBaseUnitKernels.h"

namespace {

// Source bytes handled per step through the stack buffer.
constexpr int32_t kChunk = 4096;

inline bool Multiple(int64_t value, int64_t of) { return value % of == 0; }
inline bool Multiple(const void* p, int64_t of) { return Multiple(static_cast<int64_t>(reinterpret_cast<uintptr_t>(p)), of); }

struct Planes {
    QVKernelFrame source;
    QVKernelFrame dest;
    int32_t format = 0;

    explicit Planes(const QVKernelContext& context)
        : source(QVKernelFrame::ForSource(*context.mSource)),
          dest(QVKernelFrame::ForDestination(*context.mDest)),
          format(context.mSource->mFormat.mPixelFormat)
    {
    }
    PlaneWorkItem Item(int plane) const
    {
        return PlaneWorkItem::Make(source, dest, format, plane, source.mWidth, source.mHeight);
    }
};

// Source bytes of a halving group of the kind.
constexpr int32_t GroupBytes(QVPlaneRowKind kind)
{
    return kind == kPlaneHalve1 ? 2 : kind == kPlaneHalve2 ? 4 : 8;
}

// The two source positions in a group of each destination byte of the group.
struct GroupPositions {
    int first[4];
    int second[4];
};

GroupPositions GetPositions(QVPlaneRowKind kind)
{
    switch (kind) {
    case kPlaneHalve1:
        return {{0}, {1}};
    case kPlaneHalve2:
        return {{0, 1}, {2, 3}};
    case kPlaneHalveUYVY:
        return {{0, 1, 2, 5}, {4, 3, 6, 7}};
    case kPlaneHalveYUYV:
        return {{0, 1, 4, 3}, {2, 5, 6, 7}};
    default:
        return {{0, 1, 2, 3}, {4, 5, 6, 7}};
    }
}

// How much of a row the one-fourth copy's vector body covers. Each row
// operation has its own rule, by the alignment its widest blocks need; the
// kernel picks the operation from the alignment of the rows and pitches, so
// every rule gives the same bytes. The rest of the row is the scalar tail,
// which rounds the four samples together.
enum class OneFourthBody {
    kAligned,        // all four aligned to 16: whole 16-byte source blocks
    kAlignedOutput,  // destination aligned to 16: whole 8-byte source blocks
    kAnyOutput,      // 8-byte source blocks when the destination allows 4-byte stores
    kTwoByte,        // 32-byte source blocks when the destination is aligned to 16
    kFourByte,       // 128-byte source blocks, likewise
};

int32_t GetOneFourthBody(const PlaneWorkItem& plane, OneFourthBody rule)
{
    const int32_t n = plane.mRowBytes;
    const bool destAligned16 = Multiple(plane.mDest, 16) && Multiple(plane.mDestStride, 16);
    switch (rule) {
    case OneFourthBody::kAligned:
        return n / 16 * 16;
    case OneFourthBody::kAlignedOutput:
        return n / 8 * 8;
    case OneFourthBody::kAnyOutput:
        return Multiple(plane.mDest, 4) && Multiple(plane.mDestStride, 4) ? n / 8 * 8 : 0;
    case OneFourthBody::kTwoByte:
        return destAligned16 ? n / 32 * 32 : 0;
    case OneFourthBody::kFourByte:
        return n >= 128 && destAligned16 ? n / 128 * 128 : 0;
    }
    return 0;
}

// The row operations of the halving copies: one plane work item each (its
// source and destination starts and pitches, row length and row count),
// with the rows the kernel call chose.
using HalvingRows = void (*)(const PlaneRowRunner& rows, const PlaneWorkItem& plane);

// Each output row the mean of a source row pair; an odd last row is dropped.
void HalfHeightRows(const PlaneRowRunner& rows, const PlaneWorkItem& plane)
{
    const bool stream = Multiple(plane.mDest, 16) && Multiple(plane.mDestStride, 16);
    for (int32_t k = 0; k < plane.mRows / 2; ++k) {
        PlaneRowArgs args;
        args.s[0] = plane.SourceRow(2 * k);
        args.s[1] = plane.SourceRow(2 * k + 1);
        args.d[0] = plane.DestRow(k);
        args.width = plane.mRowBytes;
        args.stream = stream;
        rows.Run(kPlaneAverage, args);
    }
}

// Each output element the mean of a neighbouring pair in its row.
template <QVPlaneRowKind Kind>
void HalfWidthRows(const PlaneRowRunner& rows, const PlaneWorkItem& plane)
{
    const bool stream = Multiple(plane.mDest, 16) && Multiple(plane.mDestStride, 16);
    const int32_t group = GroupBytes(Kind);
    const int32_t outBytes = plane.mRowBytes / group * (group / 2);
    for (int32_t y = 0; y < plane.mRows; ++y)
        rows.Run(Kind, plane.DestRow(y), plane.SourceRow(y), outBytes, stream);
}

// Each output element from a 2 x 2 block. The vector body takes the two
// rows first, then the two columns, each rounded (1- and 2-byte elements in
// one pass); how much of a row it covers follows the operation's rule. The
// tail rounds the four samples together.
template <QVPlaneRowKind Kind, OneFourthBody Body>
void OneFourthRows(const PlaneRowRunner& rows, const PlaneWorkItem& plane)
{
    alignas(16) uint8_t averaged[kChunk];
    const int32_t group = GroupBytes(Kind);
    const int32_t body = GetOneFourthBody(plane, Body);
    const int32_t whole = plane.mRowBytes / group * group;
    const bool stream = Multiple(plane.mDest, 16) && Multiple(plane.mDestStride, 16);
    const GroupPositions at = GetPositions(Kind);
    constexpr bool onePass = Kind == kPlaneHalve1 || Kind == kPlaneHalve2;
    for (int32_t k = 0; k < plane.mRows / 2; ++k) {
        const uint8_t* t = plane.SourceRow(2 * k);
        const uint8_t* b = plane.SourceRow(2 * k + 1);
        uint8_t* out = plane.DestRow(k);
        if (onePass) {
            PlaneRowArgs args;
            args.s[0] = t;
            args.s[1] = b;
            args.d[0] = out;
            args.width = body / 2;
            args.stream = stream;
            rows.Run(Kind == kPlaneHalve1 ? kPlaneQuarter1 : kPlaneQuarter2, args);
        }
        for (int32_t x = 0; !onePass && x < body; x += kChunk) {
            const int32_t n = std::min(kChunk, body - x);
            PlaneRowArgs args;
            args.s[0] = t + x;
            args.s[1] = b + x;
            args.d[0] = averaged;
            args.width = n;
            rows.Run(kPlaneAverage, args);
            rows.Run(Kind, out + x / 2, averaged, n / 2, stream);
        }
        for (int32_t x = body; x < whole; x += group)
            for (int i = 0; i < group / 2; ++i) {
                const int first = x + at.first[i];
                const int second = x + at.second[i];
                out[x / 2 + i] = static_cast<uint8_t>((t[first] + t[second] + b[first] + b[second] + 2) >> 2);
            }
    }
}

constexpr HalvingRows HalfWidthRows1 = &HalfWidthRows<kPlaneHalve1>;
constexpr HalvingRows HalfWidthRows2 = &HalfWidthRows<kPlaneHalve2>;
constexpr HalvingRows HalfWidthRows4 = &HalfWidthRows<kPlaneHalve4>;
constexpr HalvingRows HalfWidthRowsUYVY = &HalfWidthRows<kPlaneHalveUYVY>;
constexpr HalvingRows HalfWidthRowsYUYV = &HalfWidthRows<kPlaneHalveYUYV>;
constexpr HalvingRows OneFourthRows1 = &OneFourthRows<kPlaneHalve1, OneFourthBody::kAnyOutput>;
constexpr HalvingRows OneFourthRows1AlignedOutput = &OneFourthRows<kPlaneHalve1, OneFourthBody::kAlignedOutput>;
constexpr HalvingRows OneFourthRows1Aligned = &OneFourthRows<kPlaneHalve1, OneFourthBody::kAligned>;
constexpr HalvingRows OneFourthRows2 = &OneFourthRows<kPlaneHalve2, OneFourthBody::kTwoByte>;
constexpr HalvingRows OneFourthRows2Aligned = &OneFourthRows<kPlaneHalve2, OneFourthBody::kTwoByte>;
constexpr HalvingRows OneFourthRows4 = &OneFourthRows<kPlaneHalve4, OneFourthBody::kFourByte>;
constexpr HalvingRows OneFourthRowsUYVY = &OneFourthRows<kPlaneHalveUYVY, OneFourthBody::kFourByte>;
constexpr HalvingRows OneFourthRowsYUYV = &OneFourthRows<kPlaneHalveYUYV, OneFourthBody::kFourByte>;

// The half-width row operation of a plane by its element size (for 4-byte
// elements by the packed 4:2:2 order); null for an element size without one.
HalvingRows GetHalfWidthRows(int32_t format, int plane, const PlaneWorkItem&)
{
    switch (GetBytesPerElement(format, plane)) {
    case 1:
        return HalfWidthRows1;
    case 2:
        return HalfWidthRows2;
    case 4:
        return format == k422UYVY ? HalfWidthRowsUYVY : format == k422YUYV ? HalfWidthRowsYUYV : HalfWidthRows4;
    default:
        return nullptr;
    }
}

// The one-fourth row operation likewise, the 1- and 2-byte ones also by the
// alignment of the plane's starts and pitches.
HalvingRows GetOneFourthRows(int32_t format, int plane, const PlaneWorkItem& item)
{
    const bool sourceAligned = Multiple(item.mSource, 16) && Multiple(item.mSourceStride, 16);
    const bool destAligned = Multiple(item.mDest, 16) && Multiple(item.mDestStride, 16);
    switch (GetBytesPerElement(format, plane)) {
    case 1:
        return !destAligned ? OneFourthRows1 : !sourceAligned ? OneFourthRows1AlignedOutput : OneFourthRows1Aligned;
    case 2:
        return sourceAligned ? OneFourthRows2Aligned : OneFourthRows2;
    case 4:
        return format == k422UYVY ? OneFourthRowsUYVY : format == k422YUYV ? OneFourthRowsYUYV : OneFourthRows4;
    default:
        return nullptr;
    }
}

}  // namespace

void Scalar_Identity(QVKernelContext* context)
{
    const Planes planes(*context);
    const CImageBufferSpec& spec = *context->mSource;
    // A slow source lends its fourth plane as a scratch row: each aligned
    // row is read once, in order, into it between two full fences.
    uint8_t* scratch = (spec.mFlags & kImageFlagSlowMemory) ? spec.mPlanes[3] : nullptr;
    for (int p = 0; p < GetPlaneCount(planes.format); ++p) {
        const PlaneWorkItem plane = planes.Item(p);
        if (!plane.mSource || !plane.mDest)
            continue;
        if (!scratch) {
            plane.CopyRows();
            continue;
        }
        for (int32_t y = 0; y < plane.mRows; ++y) {
            const uint8_t* row = plane.SourceRow(y);
            if (scratch && Multiple(row, 16)) {
                _mm_mfence();
                std::memcpy(scratch, row, plane.mRowBytes);
                _mm_mfence();
                row = scratch;
            }
            std::memcpy(plane.DestRow(y), row, plane.mRowBytes);
        }
    }
    context->mStatus = kQVStatusDone;
}

void VU_Identity8_Deint(QVKernelContext* context)
{
    const Planes planes(*context);
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    for (int p = 0; p < GetPlaneCount(planes.format); ++p) {
        const PlaneWorkItem plane = planes.Item(p);
        if (!plane.mSource || !plane.mDest)
            continue;
        // Each row keeps half of itself and a quarter of each neighbour (of
        // the other field); the edges stand in for the missing neighbours.
        // The row two below is fetched on the way.
        PlaneRowArgs args;
        args.width = plane.mRowBytes;
        for (int32_t y = 0; y < plane.mRows; ++y) {
            args.s[0] = plane.SourceRow(std::max(y - 1, 0));
            args.s[1] = plane.SourceRow(y);
            args.s[2] = plane.SourceRow(std::min(y + 1, plane.mRows - 1));
            args.s[3] = plane.SourceRow(std::min(y + 2, plane.mRows - 1));
            args.d[0] = plane.DestRow(y);
            rows.Run(kPlaneBlend, args);
        }
    }
    context->mStatus = kQVStatusDone;
}

void Scalar_Identity8_HalfHeight(QVKernelContext* context)
{
    const Planes planes(*context);
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    context->mStatus = kQVStatusDone;
    for (int p = 0; p < GetPlaneCount(planes.format); ++p) {
        const PlaneWorkItem plane = planes.Item(p);
        if (!plane.mSource || !plane.mDest)
            continue;
        HalfHeightRows(rows, plane);
    }
    _mm_sfence();
}

namespace {

// The halving copies along the rows: each plane's row operation as the
// chooser picks it; a plane without one fails the call and is left out.
using HalvingRowsChooser = HalvingRows (*)(int32_t format, int plane, const PlaneWorkItem& item);

void RunHalvingRows(QVKernelContext* context, HalvingRowsChooser choose)
{
    const Planes planes(*context);
    const PlaneRowRunner rows(NoxCpuInfo.featureFlags);
    context->mStatus = kQVStatusDone;
    for (int p = 0; p < GetPlaneCount(planes.format); ++p) {
        const PlaneWorkItem plane = planes.Item(p);
        const HalvingRows operation = choose(planes.format, p, plane);
        if (!operation) {
            context->mStatus = kQVStatusFailed;
            continue;
        }
        if (!plane.mSource || !plane.mDest)
            continue;
        operation(rows, plane);
    }
    _mm_sfence();
}

}  // namespace

void Scalar_Identity8_HalfWidth(QVKernelContext* context)
{
    RunHalvingRows(context, &GetHalfWidthRows);
}

void Scalar_Identity8_OneFourth(QVKernelContext* context)
{
    RunHalvingRows(context, &GetOneFourthRows);
}
