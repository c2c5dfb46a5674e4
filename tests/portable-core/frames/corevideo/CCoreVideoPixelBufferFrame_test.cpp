/*
 * Maps CoreVideo pixel buffers through CCoreVideoPixelBufferFrame and compares the resulting view
 * with what the CoreVideo calls report about the same buffer. Frames come either from the device's
 * MakeFrame or from direct construction around a buffer or surface the test made, which lets
 * description and buffer disagree. A mapping runs from Map until its CAbstractFrameMappedLock is
 * destroyed or replaced, and the buffer's lock count shows whether both ends took place. Result
 * codes, captured log lines and retain counts cover the paths that hand out no view.
 */
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"

#include <gtest/gtest.h>

#include <string>

#include "portable-core/frames/corevideo/CoreVideoDescriptions.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatCoreVideo.h"
#include "tests/portable-core/frames/corevideo/CoreVideoTestSupport.h"
#include "tests/support/imageconversion/CCapturingRelayLogger.h"

namespace {

using namespace corevideotest;

// Every format with a CoreVideo code.
const int32_t kFormats[] = {k420Planar, k422Planar, k422UYVY, kRGB24, kARGB, kBGRA, kRGBA, kRGB565,
                            k444Interleaved, k420SemiPlanarUV, k420SemiPlanarVU, k422YUYV, k420SemiPlanarUV16,
                            kRGBA64, kLuma8};

struct Size {
    int32_t width;
    int32_t height;
};
// The odd height 563 and the 1x1 picture force rounding in formats with subsampled chroma. A width
// of 1000 gives 8-bit rows that 64-byte alignment has to pad, from 1000 to 1024 bytes.
const Size kSizes[] = {{1920, 1080}, {1000, 563}, {1, 1}};
const size_t kRowAlignments[] = {1, 64};

// Gives a byte that depends on plane, row and column, so that a wrong row length or swapped planes
// show up as mismatches. The sum wraps modulo 256: plane 1, row 2, column 3 gives 71 + 26 + 21 + 1
// = 119. The first byte of plane 0 is 1, which tells it from zeroed memory.
uint8_t Pattern(int plane, int64_t row, int64_t column)
{
    return static_cast<uint8_t>(plane * 71 + row * 13 + column * 7 + 1);
}

// A null frame and a frame of another class both come back as null, so one check by the caller
// covers both.
CCoreVideoPixelBufferFrame* AsBufferFrame(const CAbstractFramePtr& frame)
{
    return dynamic_cast<CCoreVideoPixelBufferFrame*>(frame.get());
}

// Whether the buffer's rows can be described by whole elements of the
// format; a plane of 3-byte elements padded to 64 bytes cannot.
bool RowsAreWholeElements(CVPixelBufferRef buffer, int32_t format)
{
    const int planes = GetPlaneCount(format);
    for (int i = 0; i < planes; ++i) {
        // Single-plane buffers are asked for their row length through the call without a plane
        // index, planar ones plane by plane. A 3-byte format with 3000 bytes of pixels padded to
        // 3008 leaves a remainder of 2 and fails, while 5760 bytes is a multiple of both 3 and 64
        // and passes.
        const size_t rowBytes =
            planes == 1 ? CVPixelBufferGetBytesPerRow(buffer) : CVPixelBufferGetBytesPerRowOfPlane(buffer, i);
        if (rowBytes % static_cast<size_t>(GetBytesPerElement(format, i)) != 0)
            return false;
    }
    return true;
}

// Runs 2 alignments, 15 formats and 3 sizes, 90 combinations in all. Each one describes the buffer
// first, then maps it, writes through the view and reads back through CoreVideo's own addresses
// and row lengths.
TEST(CCoreVideoPixelBufferFrame, MapsAndDescribesEveryFormat)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    for (const size_t rowAlignment : kRowAlignments) {
        // Scoped to one pass of the outer loop, so one setting holds for all formats and sizes and
        // ends before the next alignment begins.
        const ScopedCoreVideoControls controls(rowAlignment, true);
        for (const int32_t format : kFormats) {
            for (const Size& size : kSizes) {
                SCOPED_TRACE(testing::Message() << "format " << format << " " << size.width << "x" << size.height
                                                << " rows aligned to " << rowAlignment);
                // Alignment and subtype change together: 64-byte rows are tested on surface-backed
                // buffers, alignment 1 on default ones.
                const CAbstractFrameSubtype subtype = rowAlignment == 64 ? kFrameSubtypeCVIOSurface
                                                                         : kFrameSubtypeDefault;
                const CAbstractFramePtr frame = device->MakeFrame(MakeSpec(MakeTraits(format, size.width, size.height),
                                                                           subtype));
                CCoreVideoPixelBufferFrame* cv = AsBufferFrame(frame);
                ASSERT_NE(cv, nullptr);
                CVPixelBufferRef buffer = cv->GetPixelBuffer();
                // The subtype alone has to decide whether there is an IOSurface behind the buffer.
                EXPECT_EQ(CVPixelBufferGetIOSurface(buffer) != nullptr, subtype == kFrameSubtypeCVIOSurface);

                // Describing the buffer gives its format, size and row lengths.
                const CImageTraits described =
                    UCVGetTraitsForPixelBuffer(buffer, CDeinterlaceMode(), CColorSpec(CColorSpec::kColorSpecDefault));
                EXPECT_EQ(described.mFormat.mPixelFormat, format);
                EXPECT_EQ(described.mWidth, size.width);
                EXPECT_EQ(described.mHeight, size.height);
                // The allocation is two rows taller than the picture, so 563 picture rows give
                // 565.
                EXPECT_EQ(described.mPlaneAllocHeight[0], size.height + 2);
                EXPECT_EQ(described.mPixelAspectRatio, 1.0);
                for (int i = 0; i < GetPlaneCount(format); ++i) {
                    const size_t rowBytes = GetPlaneCount(format) == 1 ? CVPixelBufferGetBytesPerRow(buffer)
                                                                       : CVPixelBufferGetBytesPerRowOfPlane(buffer, i);
                    // Dividing and multiplying again rounds the row down to whole elements: 3008
                    // bytes of 3-byte elements are described as 1002 elements, or 3006 bytes.
                    EXPECT_EQ(described.GetPlaneRowBytes(i),
                              static_cast<int64_t>(rowBytes / GetBytesPerElement(format, i) *
                                                   GetBytesPerElement(format, i)));
                }
                CAbstractFrameSpec spec;
                // The subtype is passed as kFrameSubtypeAny, so the one expected below has to be
                // found from the buffer itself.
                UCVGetSpecForPixelBuffer(spec, buffer, kFrameSubtypeAny, device->GetCoreVideoAdapter(),
                                         kFrameMapModeRead, CDeinterlaceMode(), CColorSpec());
                EXPECT_EQ(spec.GetType(), kFrameTypeCoreVideo);
                EXPECT_EQ(spec.GetSubtype(), subtype);
                EXPECT_TRUE(spec.HasTraits());

                AFResult result = 0;
                CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeReadWrite, NoxRelativeTimeout(0), &result);
                // The traits can state a row only in whole elements, so such a buffer could be
                // described only with a shorter row than it has. Map must refuse it and leave no
                // lock behind.
                if (!RowsAreWholeElements(buffer, format)) {
                    EXPECT_EQ(static_cast<uint32_t>(result), 0x8BF5000Fu);
                    EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 0);
                    continue;
                }
                ASSERT_EQ(result, 0);
                EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer, 0), 1);
                // This is a reference into the lock, so the view may be used only until the lock
                // is replaced below.
                const CImageBufferSpec& view = lock.mBuffer;
                const int planes = GetPlaneCount(format);
                for (int i = 0; i < planes; ++i) {
                    // Fatal on a mismatch, because the loops below write through this pointer.
                    ASSERT_EQ(view.mPlanes[i], CVPixelBufferGetBaseAddressOfPlane(buffer, static_cast<size_t>(i)));
                    const int64_t rows = view.GetPlaneRowCount(i);
                    const int64_t rowBytes = view.GetPlaneRowBytes(i);
                    // The whole view, end to end, written and read back.
                    for (int64_t r = 0; r < rows; ++r)
                        for (int64_t c = 0; c < rowBytes; ++c)
                            view.mPlanes[i][r * rowBytes + c] = Pattern(i, r, c);
                    // Writing steps by the view's row length and reading by the buffer's. If the
                    // two differed, rows after the first would land at other offsets and the
                    // pattern would not match.
                    const size_t bufferRow = planes == 1 ? CVPixelBufferGetBytesPerRow(buffer)
                                                         : CVPixelBufferGetBytesPerRowOfPlane(buffer, i);
                    const auto* bytes = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddressOfPlane(buffer, i));
                    // Mismatches are counted and checked once per plane, so a wrong row length
                    // gives one failure instead of one for each byte.
                    int64_t wrong = 0;
                    for (int64_t r = 0; r < rows; ++r)
                        for (int64_t c = 0; c < rowBytes; ++c)
                            wrong += bytes[static_cast<size_t>(r) * bufferRow + static_cast<size_t>(c)] != Pattern(i, r, c);
                    EXPECT_EQ(wrong, 0) << "plane " << i;
                }
                for (int i = planes; i < 4; ++i)
                    EXPECT_EQ(view.mPlanes[i], nullptr);
                // Replacing the lock with an empty one ends the mapping while the frame still
                // holds the buffer, so the lock count can still be read.
                lock = CAbstractFrameMappedLock();
                EXPECT_EQ(CVPixelBufferTesting::GetLockCount(buffer), 0);
            }
        }
    }
}

// Maps the same frame once per mode, one mode after another, and checks the CoreVideo lock options
// each mode leads to.
TEST(CCoreVideoPixelBufferFrame, LocksWithTheOptionsOfTheMapMode)
{
    const ScopedCoreVideoControls controls;
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    const CAbstractFramePtr frame = device->MakeFrame(MakeSpec(MakeTraits(k420SemiPlanarUV, 64, 32)));
    CCoreVideoPixelBufferFrame* cv = AsBufferFrame(frame);
    ASSERT_NE(cv, nullptr);
    struct Case {
        CAbstractFrameMapMode mode;
        uint32_t options;
    };
    // Option 1 is CoreVideo's read-only lock flag. kFrameMapModeAny counts as reading, while modes
    // that may write, including the discard and target modes, must lock with 0.
    for (const Case& c : {Case{kFrameMapModeAny, 1}, Case{kFrameMapModeRead, 1}, Case{kFrameMapModeWrite, 0},
                          Case{kFrameMapModeReadWrite, 0}, Case{kFrameMapModeWriteDiscard, 0},
                          Case{kFrameMapModeTarget, 0}}) {
        // Starts at a failure value, so a zero afterwards can only have been written by Map.
        AFResult result = -1;
        {
            // The inner scope destroys the lock, and so unmaps, before the count is checked again.
            CAbstractFrameMappedLock lock = frame->Map(c.mode, NoxRelativeTimeout(0), &result);
            ASSERT_EQ(result, 0) << c.mode;
            EXPECT_EQ(cv->GetLockOptions(), c.options) << c.mode;
            EXPECT_EQ(CVPixelBufferTesting::GetLockCount(cv->GetPixelBuffer(), c.options), 1) << c.mode;
        }
        // Unlocked with the same options (the stand-in refuses others).
        EXPECT_EQ(CVPixelBufferTesting::GetLockCount(cv->GetPixelBuffer()), 0) << c.mode;
    }
}

// Follows a width through two roundings: the picture's 1000 pixels become a buffer width of 1008,
// a multiple of 16, and the 1008 bytes of a row become 1024, a multiple of 64.
TEST(CCoreVideoPixelBufferFrame, RowLengthsComeFromTheBuffer)
{
    // An 8-bit plane 1008 wide in 64-byte rows: 1024 bytes a row.
    const ScopedCoreVideoControls controls(64, true);
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    const CAbstractFramePtr frame = device->MakeFrame(MakeSpec(MakeTraits(k420SemiPlanarUV, 1000, 563, 4, 4)));
    ASSERT_TRUE(frame);
    AFResult result = -1;
    CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeRead, NoxRelativeTimeout(0), &result);
    ASSERT_EQ(result, 0);
    CVPixelBufferRef buffer = AsBufferFrame(frame)->GetPixelBuffer();
    EXPECT_EQ(CVPixelBufferGetWidth(buffer), 1008u);
    EXPECT_EQ(CVPixelBufferGetBytesPerRowOfPlane(buffer, 0), 1024u);
    EXPECT_EQ(lock.mBuffer.GetPlaneRowBytes(0), 1024);
    // The chroma plane has half as many elements of two bytes each, 504 * 2 = 1008, and so is
    // padded to the same 1024 bytes.
    EXPECT_EQ(lock.mBuffer.GetPlaneRowBytes(1), 1024);
    EXPECT_EQ(lock.mBuffer.mPlanes[1], CVPixelBufferGetBaseAddressOfPlane(buffer, 1));
}

// A frame wrapping a buffer that does not hold what the frame description describes.
struct MismatchCase {
    const char* what;
    OSType bufferFormat;
    size_t bufferWidth;
    size_t bufferHeight;
    CImageTraits traits;
};

// Wraps buffers whose format, plane count, width or height contradict the traits. Map has to find
// this out before it locks, or at least leave no lock, because a view built from the traits alone
// would reach past the memory.
TEST(CCoreVideoPixelBufferFrame, RefusesAViewBeyondTheBuffer)
{
    const ScopedCoreVideoControls controls(1, true);
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger);
    const CCoreVideoFrameDevicePtr device = MakeDevice(CRelayLoggerPtr(logger));
    CImageTraits tall = MakeTraits(kBGRA, 64, 64);
    // Asks for 100 rows where the buffer below has 66.
    tall.mPlaneAllocHeight[0] = 100;
    CImageTraits forcedWide = MakeTraits(kBGRA, 64, 64);
    // Not one of the refused cases: it is mapped at the end of the test, where the forced width
    // must not make the mapping fail.
    forcedWide.mGeometry.mForcedAllocWidth = 4096;
    // Most buffers have 66 rows, the 64 of the picture and the two extra ones, so that the
    // property named in the case is what fails. The 32-pixel-wide buffer has rows of 128 bytes
    // where the picture needs 256. RGBA and BGRA have equal element sizes, so there only the
    // format code differs.
    const MismatchCase cases[] = {
        {"other format", kCVPixelFormatType_32RGBA, 64, 66, MakeTraits(kBGRA, 64, 64)},
        {"other plane count", kCVPixelFormatType_420YpCbCr8Planar, 64, 66, MakeTraits(k420SemiPlanarUV, 64, 64)},
        {"more rows than the buffer", kCVPixelFormatType_32BGRA, 64, 66, tall},
        {"wider picture than the rows", kCVPixelFormatType_32BGRA, 32, 66, MakeTraits(kBGRA, 64, 64)},
        {"taller picture than the buffer", kCVPixelFormatType_32BGRA, 64, 10, MakeTraits(kBGRA, 64, 64)},
    };
    for (const MismatchCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The logger is shared by the cases, and the check for exactly one line below needs an
        // empty start.
        logger->Clear();
        CVPixelBufferRef buffer = nullptr;
        ASSERT_EQ(CVPixelBufferCreate(nullptr, c.bufferWidth, c.bufferHeight, c.bufferFormat, nullptr, &buffer), 0);
        CCountedPtr<CCoreVideoPixelBufferFrame> frame(
            new CCoreVideoPixelBufferFrame(device, MakeSpec(c.traits), buffer));
        // The frame holds its own reference, so the test can give up the one from
        // CVPixelBufferCreate at once.
        CVPixelBufferRelease(buffer);
        // Starts at success, so the failure code checked below must come from Map.
        AFResult result = 0;
        CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeReadWrite, NoxRelativeTimeout(0), &result);
        EXPECT_EQ(static_cast<uint32_t>(result), 0x8BF5000Fu);
        EXPECT_FALSE(lock);
        EXPECT_EQ(CVPixelBufferTesting::GetLockCount(frame->GetPixelBuffer()), 0);
        // Fatal on a mismatch, because the next lines index the first entry.
        ASSERT_EQ(logger->GetLines().size(), 1u);
        EXPECT_EQ(logger->GetLines()[0].level, 5);
        EXPECT_NE(logger->GetLines()[0].text.find("setting spec for a CoreVideo frame."), std::string::npos);
    }
    // Extended rows a packed buffer reports but does not hold.
    {
        CVPixelBufferRef lying = nullptr;
        ASSERT_EQ(CVPixelBufferCreate(nullptr, 64, 64, kCVPixelFormatType_32BGRA, nullptr, &lying), 0);
        // The buffer has 64 rows but reports 10 more at the bottom. The traits below agree with
        // the report, 64 + 10 = 74, so only a check against the memory really held can refuse the
        // view.
        CVPixelBufferTesting::SetExtendedPixels(lying, 0, 0, 0, 10);
        CImageTraits described = MakeTraits(kBGRA, 64, 64);
        described.mPlaneAllocHeight[0] = 74;
        CCountedPtr<CCoreVideoPixelBufferFrame> frame(new CCoreVideoPixelBufferFrame(device, MakeSpec(described), lying));
        CVPixelBufferRelease(lying);
        AFResult result = 0;
        CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeRead, NoxRelativeTimeout(0), &result);
        EXPECT_EQ(static_cast<uint32_t>(result), 0x8BF5000Fu);
    }
    // The forced width gives way to the buffer's rows.
    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 64, 66, kCVPixelFormatType_32BGRA, nullptr, &buffer), 0);
    CCountedPtr<CCoreVideoPixelBufferFrame> frame(new CCoreVideoPixelBufferFrame(device, MakeSpec(forcedWide), buffer));
    CVPixelBufferRelease(buffer);
    AFResult result = -1;
    CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeRead, NoxRelativeTimeout(0), &result);
    EXPECT_EQ(result, 0);
    // 64 pixels of 4 bytes, the buffer's own row, and not the 16384 bytes that 4096 forced pixels
    // would take.
    EXPECT_EQ(lock.mBuffer.GetPlaneRowBytes(0), 256);
}

// Calls DoMap and DoUnmap directly, without a lock object, since a lock would pair the two calls
// and could not unmap twice.
TEST(CCoreVideoPixelBufferFrame, MappingEdgeCases)
{
    const ScopedCoreVideoControls controls;
    const CCountedPtr<CCapturingRelayLogger> logger(new CCapturingRelayLogger);
    const CCoreVideoFrameDevicePtr device = MakeDevice(CRelayLoggerPtr(logger));
    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 16, 16, kCVPixelFormatType_32BGRA, nullptr, &buffer), 0);

    // A frame without buffer.
    CCountedPtr<CCoreVideoPixelBufferFrame> empty(
        new CCoreVideoPixelBufferFrame(device, MakeSpec(MakeTraits(kBGRA, 16, 16)), CVPixelBufferRef(nullptr)));
    CImageBufferSpec view;
    AFResult result = -1;
    EXPECT_EQ(static_cast<uint32_t>(empty->DoMap(view, kFrameMapModeRead)), 0x80004005u);
    EXPECT_EQ(logger->CountLines(5, "Tried to map a null CoreVideo frame."), 1u);

    // A pixel-buffer frame unmapped twice: the second unlock is refused and logged.
    CCountedPtr<CCoreVideoPixelBufferFrame> frame(
        new CCoreVideoPixelBufferFrame(device, MakeSpec(MakeTraits(kBGRA, 16, 14)), buffer));
    // The picture's 14 rows and the two extra ones fill the 16 rows of the buffer, so this mapping
    // fits.
    result = frame->DoMap(view, kFrameMapModeWrite);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(frame->DoUnmap(), 0);
    EXPECT_LT(frame->DoUnmap(), 0);
    // The logger is not cleared in between: one line is from the null frame, the other from the
    // second unlock.
    EXPECT_EQ(logger->GetLines().size(), 2u);
    CVPixelBufferRelease(buffer);

    // The plain CoreVideo frame cannot be mapped.
    CVPixelBufferRef other = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 16, 16, kCVPixelFormatType_32BGRA, nullptr, &other), 0);
    CCountedPtr<CCoreVideoFrame> plain(
        new CCoreVideoFrame(CAbstractFrameDevicePtr(device), MakeSpec(MakeTraits(kBGRA, 16, 16)), other,
                            CAbstractFrameLockedPtr()));
    EXPECT_EQ(static_cast<uint32_t>(plain->DoMap(view, kFrameMapModeRead)), 0x8BF5000Cu);
    EXPECT_EQ(static_cast<uint32_t>(plain->DoUnmap()), 0x8BF5000Cu);
}

// Follows the retain count: 1 after creation, 2 while a frame wraps the buffer, 1 again once the
// frame is gone or its construction has failed.
TEST(CCoreVideoPixelBufferFrame, OwnsOneReferenceToItsBuffer)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    CVPixelBufferRef buffer = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 16, 16, kCVPixelFormatType_32BGRA, nullptr, &buffer), 0);
    {
        CCountedPtr<CCoreVideoPixelBufferFrame> wrap(
            new CCoreVideoPixelBufferFrame(device, MakeSpec(MakeTraits(kBGRA, 16, 14)), buffer));
        EXPECT_EQ(CFGetRetainCount(buffer), 2);
        CLogText text;
        wrap->Print(text);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(std::string(text.GetText()).rfind("[CCoreVideoPixelBufferFrame:", 0), 0u);
    }
    EXPECT_EQ(CFGetRetainCount(buffer), 1);
    // A frame description the frame base refuses: the frame's reference is given back.
    CCountedPtr<CCoreVideoPixelBufferFrame> refused;
    // SafeNew hands back the construction failure as a code, so the test can go on to look at the
    // retain count.
    EXPECT_NE(SafeNew(refused, device, MakeSpec(MakeTraits(kInvalidFormat, 16, 16)), buffer), 0);
    EXPECT_EQ(CFGetRetainCount(buffer), 1);
    CVPixelBufferRelease(buffer);
}

// Builds a frame from an IOSurface instead of a pixel buffer and checks that the frame's buffer
// and its mapped planes refer to that same surface.
TEST(CCoreVideoPixelBufferFrame, FramesOverASurface)
{
    const CCoreVideoFrameDevicePtr device = MakeDevice();
    CVPixelBufferRef source = nullptr;
    CFMutableDictionaryRef attributes =
        CFDictionaryCreateMutable(nullptr, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    CFMutableDictionaryRef empty =
        CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // An empty properties dictionary under this key asks CoreVideo for a buffer backed by an
    // IOSurface with default properties. Without the key the surface fetched below could be null.
    CFDictionarySetValue(attributes, kCVPixelBufferIOSurfacePropertiesKey, empty);
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 64, 66, kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, attributes, &source),
              0);
    // The surface is borrowed from the source buffer, not retained, so the source is released
    // last.
    IOSurfaceRef surface = CVPixelBufferGetIOSurface(source);
    ASSERT_NE(surface, nullptr);
    CCountedPtr<CCoreVideoPixelBufferFrame> frame(new CCoreVideoPixelBufferFrame(
        device, MakeSpec(MakeTraits(k420SemiPlanarUV, 64, 64), kFrameSubtypeCVIOSurface), surface,
        CAbstractFrameLockedPtr()));
    EXPECT_EQ(CVPixelBufferGetIOSurface(frame->GetPixelBuffer()), surface);
    AFResult result = -1;
    CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeRead, NoxRelativeTimeout(0), &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(lock.mBuffer.mPlanes[1], IOSurfaceGetBaseAddressOfPlane(surface, 1));
    // Unmaps before the frame is dropped, so that the surface is no longer locked when its owners
    // go.
    lock = CAbstractFrameMappedLock();
    frame.reset();
    // The dictionary callbacks retain what is stored, so the creating references to both
    // dictionaries still have to be given back here.
    CFRelease(empty);
    CFRelease(attributes);
    CVPixelBufferRelease(source);
}

}  // namespace
