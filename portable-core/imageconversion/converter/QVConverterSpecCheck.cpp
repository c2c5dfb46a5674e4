/*
 * Detects writes that stray outside a picture by comparing guard bytes before and after a
 * conversion. The constructor grades the plane addresses, then walks the planes in index order and
 * saves bytes around each picture; the destructor reads the same addresses again and logs
 * differences. The object therefore has to be created before the conversion and destroyed after
 * it, while the buffer and the name string still exist.
 */
#include "portable-core/imageconversion/converter/QVConverterSpecCheck.h"

#include <algorithm>

#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/kernels/QVKernelFrame.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

// Probes never cross a boundary of 4096-byte pages.
constexpr uintptr_t kPageSize = 4096;

bool EndsPage(const uint8_t* p) { return (reinterpret_cast<uintptr_t>(p) + 1) % kPageSize == 0; }
bool StartsPage(const uint8_t* p) { return reinterpret_cast<uintptr_t>(p) % kPageSize == 0; }

// A plane's allocation as the traits size it, and its picture.
struct PlaneBytes {
    const uint8_t* mBegin = nullptr;  // allocation
    const uint8_t* mEnd = nullptr;
    const uint8_t* mFirst = nullptr;  // picture
    const uint8_t* mLast = nullptr;
};

}  // namespace

QVConverterSpecCheck::QVConverterSpecCheck(const CImageBufferSpec& spec, const CRelayLoggerPtr& logger,
                                           bool probeInside, const char* name)
    : mName(name), mLogger(logger)
{
    const int32_t format = spec.mFormat.mPixelFormat;
    const int planes = GetPlaneCount(format);
    for (int p = 0; p < planes; ++p) {
        const auto address = reinterpret_cast<uintptr_t>(spec.mPlanes[p]);
        // Class 3 sticks, since later planes can only raise the value through max. An address
        // ending in 8 hex gives 2 on a full-width plane but 1 on a horizontally subsampled one; a
        // null plane counts as aligned.
        if (address % 8 != 0)
            mAlignmentClass = 3;
        else if (address % 16 != 0)
            mAlignmentClass = std::max(mAlignmentClass, GetHorizontalShift(format, p) > 0 ? 1 : 2);
    }

    const QVKernelFrame frame = QVKernelFrame::ForSource(spec);
    const PlaneBytes* previous = nullptr;
    // Kept outside the loop body because previous points into it across iterations.
    PlaneBytes bytes[4];
    for (int p = 0; p < planes; ++p) {
        if (!spec.mPlanes[p] || !frame.mPlanes[p])
            continue;
        const int64_t stride = frame.mStrides[p];
        const int64_t rowBytes =
            int64_t{QVKernelFrame::GetPlaneElements(format, p, frame.mWidth)} * GetBytesPerElement(format, p);
        const int64_t rows = QVKernelFrame::GetPlaneRows(format, p, frame.mHeight);
        // The arithmetic below takes the last row to lie highest in memory, so it needs a positive
        // stride.
        if (rowBytes <= 0 || rows <= 0 || stride <= 0)
            continue;
        PlaneBytes& plane = bytes[p];
        plane.mBegin = spec.mPlanes[p];
        plane.mEnd = plane.mBegin + spec.GetPlaneByteSize(p);
        plane.mFirst = frame.mPlanes[p];
        // The last row counts only its picture bytes, not its padding: 3 rows of 80 bytes at
        // stride 100 end at mFirst + 279.
        plane.mLast = plane.mFirst + (rows - 1) * stride + rowBytes - 1;
        if (plane.mFirst < plane.mBegin || plane.mLast >= plane.mEnd)
            continue;  // a picture outside its plane: nothing there to probe
        // Where two pictures adjoin, the bytes either side of the seam are picture data, which a
        // conversion may rightly change, so neither is a guard. This is why the probe after a
        // plane waits until the next usable plane is known.
        if (!previous || previous->mLast + 1 != plane.mFirst) {
            if (previous && previous->mLast + 1 < previous->mEnd && !EndsPage(previous->mLast))
                AddProbe(previous->mLast + 1);
            if (plane.mFirst > plane.mBegin && !StartsPage(plane.mFirst))
                AddProbe(plane.mFirst - 1);
        }
        if (probeInside)
            AddProbe(plane.mFirst);
        // Records are taken whatever probeInside says; the destructor compares the probes alone.
        AddRecord(plane.mFirst);
        AddRecord(plane.mLast);
        if (probeInside)
            AddProbe(plane.mLast);
        previous = &plane;
    }
    // The last usable plane has no successor in the loop to place its trailing probe.
    if (previous && previous->mLast + 1 < previous->mEnd && !EndsPage(previous->mLast))
        AddProbe(previous->mLast + 1);
}

QVConverterSpecCheck::~QVConverterSpecCheck()
{
    for (int i = 0; i < mProbeCount; ++i) {
        const Entry& probe = mProbes[i];
        const uint8_t now = *probe.mAddress;
        if (now != probe.mByte)
            RelayLoggerPrintf(mLogger, "QVConverterSpecCheck::~QVConverterSpecCheck()", 4,
                              "Spy check failed for %s: [%p] == %d != %d!", mName ? mName : "(UnknownName)",
                              static_cast<const void*>(probe.mAddress), now, probe.mByte);
    }
}

void QVConverterSpecCheck::AddProbe(const uint8_t* address)
{
    // Four planes need at most 16 probes, one before, one after and two inside each, which just
    // fills the array.
    if (mProbeCount < kMaxEntries)
        mProbes[mProbeCount++] = {address, *address};
}

void QVConverterSpecCheck::AddRecord(const uint8_t* address)
{
    if (mRecordCount < kMaxEntries)
        mRecords[mRecordCount++] = {address, *address};
}
