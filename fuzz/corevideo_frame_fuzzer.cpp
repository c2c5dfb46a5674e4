// Builds a CoreVideo pixel buffer from the input (format, size, extended
// pixels, row alignment, attachment texts, clean rectangle, display size,
// flip), describes it, wraps it as a frame (with the described traits, some
// of them bent by the input) and maps it, touching every byte of the CPU
// view. Each run ends in a result code; ASan reports any access outside
// the buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/corefoundation/CFNumber.h"
#include "platform/corefoundation/CFString.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/corevideo/testing/CVPixelBufferTesting.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/corevideo/CoreVideoDescriptions.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"

namespace {

// The input picks an entry by remainder, so adding, removing or reordering entries changes which
// format a saved input selects.
const OSType kCodes[] = {
    kCVPixelFormatType_420YpCbCr8Planar, kCVPixelFormatType_420YpCbCr8PlanarFullRange,
    kCVPixelFormatTypePrivate_422YpCbCr8Planar, kCVPixelFormatTypePrivate_422YpCbCr8PlanarFullRange,
    kCVPixelFormatType_420YpCbCr8BiPlanarVideoRange, kCVPixelFormatType_420YpCbCr8BiPlanarFullRange,
    kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarVideoRange, kCVPixelFormatTypePrivate_420YpCrCb8BiPlanarFullRange,
    kCVPixelFormatType_420YpCbCr10BiPlanarVideoRange, kCVPixelFormatType_420YpCbCr10BiPlanarFullRange,
    kCVPixelFormatType_422YpCbCr8, kCVPixelFormatType_422YpCbCr8_yuvs, kCVPixelFormatType_422YpCbCr8FullRange,
    kCVPixelFormatType_444YpCbCr8, kCVPixelFormatType_24RGB, kCVPixelFormatType_32ARGB, kCVPixelFormatType_32BGRA,
    kCVPixelFormatType_32RGBA, kCVPixelFormatType_16BE565, kCVPixelFormatTypePrivate_64RGBA,
    kCVPixelFormatType_OneComponent8};

// Reads the input front to back; past its end every value is 0.
class Reader {
public:
    // Keeps only a pointer to the input, so the reader must not outlive the run's data.
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    uint8_t Byte() { return mAt < mSize ? mData[mAt++] : 0; }
    uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
    // Takes any bit pattern, so NaN, infinities, negative and huge values all reach the rectangle
    // and size setters.
    double Double()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= static_cast<uint64_t>(Byte()) << (8 * i);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // 0 to 23 bytes long: a length byte of 50 gives 2. The bytes need not be valid UTF-8, and past
    // the end of the input the text is empty.
    std::string Text()
    {
        const size_t length = Byte() % 24;
        std::string text;
        for (size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>(Byte()));
        return text;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mAt = 0;
};

// The dictionary retains the number through its value callbacks, so the reference made here is
// released at once.
void SetNumber(CFMutableDictionaryRef dictionary, CFStringRef key, int32_t value)
{
    CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &value);
    CFDictionarySetValue(dictionary, key, number);
    CFRelease(number);
}

// An empty text leaves the key unset, which lets an input test a buffer without that attachment.
// The buffer holds its own reference to the string, so the local one is released.
void Attach(CVPixelBufferRef buffer, CFStringRef key, const std::string& text)
{
    if (text.empty())
        return;
    // Invalid UTF-8 makes no string; the attachment is then left out.
    CFStringRef value = CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                                static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
    if (!value)
        return;
    CVBufferSetAttachment(buffer, key, value, kCVAttachmentMode_ShouldPropagate);
    CFRelease(value);
}

// Made on the first call and shared by all later runs. The holder is allocated and never deleted,
// so the device is not torn down among other statics at process exit.
CCoreVideoFrameDevicePtr Device()
{
    static const CCoreVideoFrameDevicePtr* const device = [] {
        const CCoreVideoLibraryPtr library(new CCoreVideoLibrary(nullptr));
        const CCoreVideoAdapterIDPtr adapter(new CCoreVideoAdapterID(
            kGPUManufacturerApple, "Fuzz GPU", library, CCoreVideoAdapterID::kMultiplexRegistryID, nullptr));
        return new CCoreVideoFrameDevicePtr(new CCoreVideoFrameDevice(adapter));
    }();
    return *device;
}

}  // namespace

// The order of the reads below is the input's layout. Moving, adding or dropping one shifts the
// meaning of all the bytes after it, and saved inputs then exercise something else.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in(data, size);
    const uint8_t choice = in.Byte();
    // Values below 240 pick a listed format, for example 22 picks entry 1 of the 21. The other 16
    // values take a raw four-byte code, which is mostly an unknown format.
    const OSType code = choice < 240 ? kCodes[choice % (sizeof kCodes / sizeof kCodes[0])]
                                     : static_cast<OSType>(in.Word() | (in.Word() << 16));
    // 0 to 699, so empty sizes are tried as well.
    const size_t width = in.Word() % 700;
    const size_t height = in.Word() % 700;
    const uint8_t extended[4] = {static_cast<uint8_t>(in.Byte() % 40), static_cast<uint8_t>(in.Byte() % 40),
                                 static_cast<uint8_t>(in.Byte() % 40), static_cast<uint8_t>(in.Byte() % 40)};
    // A power of two from 1 to 128.
    const size_t rowAlignment = size_t{1} << (in.Byte() % 8);
    // One bit per option: 1 surface backing, 2 clean rectangle, 4 display size, 8 flip, 16 changed
    // extended pixels, 32 bent traits. Bits 64 and 128 are not used.
    const uint8_t flags = in.Byte();
    // These settings belong to no single buffer, so they must be in place before the buffer is
    // created. The limit of 64 MiB keeps a large request from exhausting memory.
    CVPixelBufferTesting::SetRowAlignment(rowAlignment);
    CVPixelBufferTesting::SetStrictLocking(true);
    CVPixelBufferTesting::SetAllocationLimit(size_t{64} << 20);

    CFMutableDictionaryRef attributes =
        CFDictionaryCreateMutable(nullptr, 8, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    SetNumber(attributes, kCVPixelBufferExtendedPixelsLeftKey, extended[0]);
    SetNumber(attributes, kCVPixelBufferExtendedPixelsRightKey, extended[1]);
    SetNumber(attributes, kCVPixelBufferExtendedPixelsTopKey, extended[2]);
    SetNumber(attributes, kCVPixelBufferExtendedPixelsBottomKey, extended[3]);
    if (flags & 1) {
        CFMutableDictionaryRef surface =
            CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
        // The presence of the key asks for surface backing; an empty dictionary is enough.
        CFDictionarySetValue(attributes, kCVPixelBufferIOSurfacePropertiesKey, surface);
        CFRelease(surface);
    }
    CVPixelBufferRef buffer = nullptr;
    const CVReturn created = CVPixelBufferCreate(nullptr, width, height, code, attributes, &buffer);
    CFRelease(attributes);
    // A refused format or size is an ordinary outcome. The attributes are already released at this
    // point, and there is no buffer to release.
    if (created != kCVReturnSuccess)
        return 0;

    Attach(buffer, kCVImageBufferYCbCrMatrixKey, in.Text());
    Attach(buffer, kCVImageBufferColorPrimariesKey, in.Text());
    Attach(buffer, kCVImageBufferTransferFunctionKey, in.Text());
    if (flags & 2) {
        // Separate declarators are evaluated left to right, so the four values are read in the
        // order x, y, w, h.
        const double x = in.Double(), y = in.Double(), w = in.Double(), h = in.Double();
        CVPixelBufferTesting::SetCleanRect(buffer, x, y, w, h);
    }
    if (flags & 4) {
        const double w = in.Double(), h = in.Double();
        CVPixelBufferTesting::SetDisplaySize(buffer, w, h);
    }
    CVPixelBufferTesting::SetFlipped(buffer, (flags & 8) != 0);
    // Set after creation, so the borders can differ from those the buffer was created with.
    if (flags & 16)
        CVPixelBufferTesting::SetExtendedPixels(buffer, in.Byte() % 40, in.Byte() % 40, in.Byte() % 40,
                                                in.Byte() % 40);

    CAbstractFrameSpec spec;
    // Describes the buffer as it now stands, so all changes to it have to come before this call.
    // One more input bit picks between two colour specs.
    UCVGetSpecForPixelBuffer(spec, buffer, kFrameSubtypeAny, Device()->GetCoreVideoAdapter(), kFrameMapModeReadWrite,
                             CDeinterlaceMode(), CColorSpec(in.Byte() & 1 ? 0x06040185u : 0x02020205u));
    // Bend the described traits: the wrap takes any frame description as given, and the
    // map must still stay within the buffer.
    if (flags & 32) {
        CImageTraits traits = spec.GetTraits();
        traits.mFormat.mPixelFormat = in.Byte() % 20;
        // Up to 1399, about twice the largest width the buffer can be created with, so the
        // description can claim far more than there is.
        traits.mWidth = static_cast<int32_t>(in.Word() % 1400);
        traits.mHeight = static_cast<int32_t>(in.Word() % 1400);
        traits.mGeometry.mForcedAllocWidth = static_cast<int32_t>(in.Word() % 1400);
        traits.mGeometry.mForcedAllocHeight = static_cast<int32_t>(in.Word() % 1400);
        traits.mPlaneAllocHeight[in.Byte() % 4] = static_cast<int32_t>(in.Word() % 1400);
        traits.mAlignmentBits = (in.Byte() % 6) | ((in.Byte() % 6u) << 16);
        traits.mGeometry.mGeometryMode = in.Byte() % 8;
        // The changes were made to a copy and take effect only when it is stored back into the
        // spec.
        spec.SetTraits(traits);
    }
    CCountedPtr<CCoreVideoPixelBufferFrame> frame;
    // SafeNew gives 0 on success. A frame that refuses the description just skips the mapping.
    if (SafeNew(frame, CCountedPtr<CCoreVideoFrameDevice>(Device()), spec, buffer) == 0) {
        AFResult result = 0;
        // The lock lives to the end of this block, so the view is given up before the frame and
        // the buffer are released below.
        CAbstractFrameMappedLock lock = frame->Map(kFrameMapModeReadWrite, 0, &result);
        if (result == 0) {
            const CImageBufferSpec& view = lock.mBuffer;
            for (int plane = 0; plane < 4; ++plane) {
                // A format with fewer than four planes leaves the others null.
                if (!view.mPlanes[plane])
                    continue;
                // 64-bit counts keep the product of rows and row bytes from overflowing 32 bits.
                const int64_t rows = view.GetPlaneRowCount(plane);
                const int64_t rowBytes = view.GetPlaneRowBytes(plane);
                uint8_t sum = 0;
                for (int64_t i = 0; i < rows * rowBytes; ++i) {
                    // The running sum reads and then writes each byte, so both kinds of access are
                    // tried over the plane's whole claimed extent.
                    sum = static_cast<uint8_t>(sum + view.mPlanes[plane][i]);
                    view.mPlanes[plane][i] = sum;
                }
            }
        }
    }
    // The frame goes first, while the reference from CVPixelBufferCreate still holds the buffer.
    frame.reset();
    CVPixelBufferRelease(buffer);
    return 0;
}
