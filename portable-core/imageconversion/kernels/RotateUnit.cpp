// The rotate unit's entry: per plane, the grid of elements read and written
// in the order the rotation code asks, cut into segments so that each segment's
// body is moved in the widest unit its destination alignment allows.
#include <algorithm>

#include "portable-core/imageconversion/GetAlignedPlaneRect.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/TruncateToInt32.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/imageconversion/kernels/QVRotateUnitKernels.h"
#include "portable-core/imageconversion/kernels/RotateRows.h"

namespace {

enum RotationCode : uint32_t {
    kUnchanged = 0,
    kHorizontal = 1,
    kVertical = 2,
    k180 = 3,
    kBackslash = 4,
    kSlash = 5,
    k90CW = 6,
    k90CCW = 7,
};

// The segment of job covering destination columns [c0, c0 + width) and rows
// [r0, r0 + height); source rows follow destination columns in a transpose,
// source columns the reversed destination columns in a mirror.
enum class SegmentKind { kCopy, kMirror, kTranspose };

QVRotateJob MakeSegment(const QVRotateJob& job, SegmentKind kind, int32_t c0, int32_t r0, int32_t width, int32_t height)
{
    QVRotateJob segment = job;
    const int64_t e = job.mElementSize;
    segment.mDest = job.mDest + int64_t{r0} * job.mDestPitch + c0 * e;
    switch (kind) {
    case SegmentKind::kCopy:
        segment.mSource = job.mSource + int64_t{r0} * job.mSourcePitch + c0 * e;
        break;
    case SegmentKind::kMirror:
        segment.mSource = job.mSource + int64_t{r0} * job.mSourcePitch + (job.mWidth - c0 - width) * e;
        break;
    case SegmentKind::kTranspose:
        segment.mSource = job.mSource + int64_t{c0} * job.mSourcePitch + r0 * e;
        break;
    }
    segment.mWidth = width;
    segment.mHeight = height;
    // Copies and mirrors move each row on its own, so only a transpose's
    // blocks need the height to be a multiple of the unit.
    segment.mLevel = GetRotateLevel(segment.mDest, width, kind == SegmentKind::kTranspose ? height : 0);
    return segment;
}

// Elements before the first destination address on a multiple of align
// bytes: the whole width when no element lands on one.
int32_t HeadElements(const uint8_t* dest, int32_t width, int32_t elementSize, int32_t align)
{
    const auto misalign = static_cast<int32_t>(reinterpret_cast<uintptr_t>(dest) % align);
    const int32_t bytes = (align - misalign) % align;
    if (bytes % elementSize != 0)
        return width;
    return std::min(width, bytes / elementSize);
}

void RunSegment(void (*rows)(const QVRotateJob&), const QVRotateJob& segment)
{
    if (segment.mWidth > 0 && segment.mHeight > 0)
        rows(segment);
}

// Head, body and tail along each row, the body from a 32-byte-aligned
// destination address.
void SplitAlongRows(const QVRotateJob& job, SegmentKind kind, void (*rows)(const QVRotateJob&))
{
    const int32_t head = HeadElements(job.mDest, job.mWidth, job.mElementSize, 32);
    const int32_t perUnit = 32 / job.mElementSize;
    const int32_t body = (job.mWidth - head) / perUnit * perUnit;
    RunSegment(rows, MakeSegment(job, kind, 0, 0, head, job.mHeight));
    RunSegment(rows, MakeSegment(job, kind, head, 0, body, job.mHeight));
    RunSegment(rows, MakeSegment(job, kind, head + body, 0, job.mWidth - head - body, job.mHeight));
}

// Head and tail columns off the aligned destination addresses, then of the
// columns between them the rows beyond the last whole block row.
void SplitForTranspose(const QVRotateJob& job)
{
    const int32_t e = job.mElementSize;
    const int32_t align = e == 4 ? 4 : 8;
    const int32_t blockRows = e == 4 ? 4 : 8;
    const int32_t head = HeadElements(job.mDest, job.mWidth, e, align);
    const int32_t perUnit = std::max(align / e, 1);
    const int32_t columns = (job.mWidth - head) / perUnit * perUnit;
    const int32_t rows = job.mHeight / blockRows * blockRows;
    RunSegment(&TransposeRows, MakeSegment(job, SegmentKind::kTranspose, 0, 0, head, job.mHeight));
    RunSegment(&TransposeRows,
             MakeSegment(job, SegmentKind::kTranspose, head + columns, 0, job.mWidth - head - columns, job.mHeight));
    RunSegment(&TransposeRows, MakeSegment(job, SegmentKind::kTranspose, head, rows, columns, job.mHeight - rows));
    RunSegment(&TransposeRows, MakeSegment(job, SegmentKind::kTranspose, head, 0, columns, rows));
}

}  // namespace

void VU_Identity8_Rotate(QVKernelContext* context)
{
    context->mStatus = kQVStatusDone;
    const CImageBufferSpec& source = *context->mSource;
    const CImageBufferSpec& dest = *context->mDest;
    const int32_t format = source.mFormat.mPixelFormat;
    if (format == kAnyFormat)
        return;
    const uint32_t code = (context->mFlags >> kQVContextRotationShift) & 7;
    const bool transpose = code >= kBackslash;
    const bool readUp = code == kVertical || code == k180 || code == kSlash || code == k90CW;
    const bool writeUp = code == kSlash || code == k90CCW;
    const bool mirror = code == kHorizontal || code == k180;

    // The region and its first byte in each plane. Planes are moved one by
    // one, so the origin is the picture's own first column and row, not
    // lowered to a chroma pair.
    const QVKernelFrame frame = QVKernelFrame::ForSource(source);
    const CImageRect margins = GetAlignedPlaneRect(source);
    const int32_t originX = TruncateToInt32(margins.mLeft);
    const int32_t originY = TruncateToInt32(margins.mTop);
    // A quarter turn swaps the axes: a plane subsampled differently across
    // and down would not fit its own format turned, so it is refused whole.
    if (transpose)
        for (int p = 0; p < GetPlaneCount(format); ++p)
            if (GetHorizontalShift(format, p) != GetVerticalShift(format, p)) {
                context->mStatus = kQVStatusFailed;
                return;
            }
    alignas(32) uint8_t masks[2][32] = {};
    for (int p = 0; p < GetPlaneCount(format); ++p) {
        if (!source.mPlanes[p] || !dest.mPlanes[p]) {
            context->mStatus = kQVStatusFailed;
            return;
        }
        const int32_t e = GetBytesPerElement(format, p);
        // A partial chroma element or row of an odd size counts, so that the
        // picture's last column and row are moved too.
        const int32_t width = QVKernelFrame::GetPlaneElements(format, p, frame.mWidth);
        const int32_t height = QVKernelFrame::GetPlaneRows(format, p, frame.mHeight);
        QVRotateJob job;
        job.mMasks[0] = masks[0];
        job.mMasks[1] = masks[1];
        job.mContext = context;
        job.mElementSize = e;
        job.mSourcePitch = static_cast<int32_t>(frame.mStrides[p]);
        job.mDestPitch = static_cast<int32_t>(dest.GetPlaneRowBytes(p));
        job.mSource =
            source.mPlanes[p] + QVKernelFrame::GetPlaneOffset(format, p, originX, originY, frame.mStrides[p]);
        job.mDest = dest.mPlanes[p];
        if (readUp) {
            job.mSource += int64_t{height - 1} * job.mSourcePitch;
            job.mSourcePitch = -job.mSourcePitch;
        }
        job.mWidth = transpose ? height : width;
        job.mHeight = transpose ? width : height;
        if (writeUp) {
            job.mDest += int64_t{job.mHeight - 1} * job.mDestPitch;
            job.mDestPitch = -job.mDestPitch;
        }
        if (job.mWidth <= 0 || job.mHeight <= 0)
            continue;
        job.mLevel = GetRotateLevel(job.mDest, job.mWidth, transpose ? job.mHeight : 0);
        if (e != 1 && e != 2 && e != 4) {
            // Refused by every family before anything of the plane is written.
            context->mStatus = kQVStatusFailed;
            continue;
        }
        if (transpose)
            SplitForTranspose(job);
        else if (!mirror)
            SplitAlongRows(job, SegmentKind::kCopy, &CopyRows);
        else if (context->mFlags & kQVContextFlagSSSE3)
            SplitAlongRows(job, SegmentKind::kMirror, &MirrorRows);
        else
            MirrorRows(job);
    }
}
