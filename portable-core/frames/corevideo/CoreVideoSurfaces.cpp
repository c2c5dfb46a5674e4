/*
 * Moves surface-backed frames to another adapter, lays out IOSurfaces from image traits, and draws
 * CGImages into pixel buffers that become frames. Migration changes only the frame object around a
 * pixel buffer and never touches the pixels. Surface creation computes sizes in 64 bits, writes
 * them through SetNumber and gives up if one does not fit. The image path finds a device through
 * the hub, then draws into a locked buffer and describes the result from that buffer. Core
 * Foundation references are mostly held by ScopedCF, so early returns release them.
 */
#include "portable-core/frames/corevideo/CoreVideoSurfaces.h"

#include <limits>

#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/coregraphics/CGBitmapContext.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/corevideo/CoreVideoAdapterSearch.h"
#include "portable-core/frames/corevideo/CoreVideoDescriptions.h"
#include "portable-core/imageconversion/ImagePixelFormat.h"
#include "portable-core/imageconversion/PixelFormatCoreVideo.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"

namespace {

using Frame = CCoreVideoPixelBufferFrame;
using DevicePtr = CCountedPtr<CCoreVideoFrameDevice>;

constexpr const char* kMigrateOrigin =
    "NoxResult UCVMigrateIOSurfaceIfAppropriate(CAbstractFramePtr &, const CAbstractFrameConversionDest &, const "
    "CAbstractFrameDeviceSetPtr &)";

// Both parts must agree: a CoreVideo frame described with subtype Default does not count here,
// whatever its buffer is backed by.
bool IsSurfaceSpec(const CAbstractFrameSpec& spec)
{
    return spec.GetType() == kFrameTypeCoreVideo && spec.GetSubtype() == kFrameSubtypeCVIOSurface;
}

// Owns one Core Foundation reference.
class ScopedCF {
public:
    // Takes over the caller's reference without retaining it.
    explicit ScopedCF(CFTypeRef object) : mObject(object) {}
    ~ScopedCF()
    {
        // CFRelease must not be given null, and a failed create call can leave null here.
        if (mObject)
            CFRelease(mObject);
    }
    // A copy would release the same reference a second time.
    ScopedCF(const ScopedCF&) = delete;
    ScopedCF& operator=(const ScopedCF&) = delete;

private:
    CFTypeRef mObject;
};

// The type callbacks retain keys and values, so callers may release an object as soon as it has
// been stored. The caller owns the returned dictionary.
CFMutableDictionaryRef NewDictionary()
{
    return CFDictionaryCreateMutable(kCFAllocatorDefault, 16, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

// False when the value does not fit a 32-bit number: cut short, it would
// make a surface smaller than the planes it describes, so no surface is made.
bool SetNumber(CFMutableDictionaryRef dictionary, CFStringRef key, int64_t value)
{
    // Zero is accepted and written; the largest value that passes is 2147483647.
    if (value < 0 || value > std::numeric_limits<int32_t>::max())
        return false;
    int32_t number = static_cast<int32_t>(value);
    CFNumberRef object = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &number);
    CFDictionarySetValue(dictionary, key, object);
    CFRelease(object);
    return true;
}

// Formats not listed are described as having no subsampling, so a new subsampled format needs a
// case here as well as its shifts elsewhere.
uint32_t SubsamplingOf(int32_t format)
{
    switch (format) {
    case 1:
    case 12:
    case 13:
        return kIOSurfaceSubsample420;
    case 2:
    case 4:
    case 16:
        return kIOSurfaceSubsample422;
    default:
        return kIOSurfaceSubsampleNone;
    }
}

// The declared size of a surface (width, height) beside the padded size that plane allocations
// fall back on (visibleWidth, visibleHeight). The fields are 64-bit so that padding and later
// products are not cut short before SetNumber checks them.
struct SurfaceSizes {
    int64_t visibleWidth = 0;   // rounded to 32 with "Align-to-64"
    int64_t visibleHeight = 0;  // plus the two spare rows (0 stays 0)
    int64_t width = 0;
    int64_t height = 0;
};

SurfaceSizes SizesOf(const CImageTraits& traits, bool useAllocationSizes)
{
    SurfaceSizes sizes;
    const int64_t width = traits.GetEffectiveWidth();
    const int64_t height = traits.GetEffectiveHeight();
    // Rounds up: 1910 gives 1941 / 32 = 60, times 32 = 1920, while 1920 stays 1920.
    sizes.visibleWidth = (traits.mFlags & kImageFlagAlignTo64) ? (width + 31) / 32 * 32 : width;
    // A height of 1080 becomes 1082; zero or a negative height becomes 0 and gets no spare rows.
    sizes.visibleHeight = height > 0 ? height + 2 : 0;
    // The declared size stays the bare picture here, but the plane helpers still use the padded
    // one. A 1910x1080 picture with the alignment flag and no allocation sizes is declared
    // 1910x1080 and gets rows for 1920 pixels and 1082 lines.
    if (!useAllocationSizes) {
        sizes.width = width;
        sizes.height = height;
        return sizes;
    }
    const CImageGeometry& geometry = traits.mGeometry;
    // The forced size wins, then the allocation of plane 0, then the padded picture; zero means
    // not set at each step.
    sizes.width = geometry.mForcedAllocWidth     ? geometry.mForcedAllocWidth
                  : traits.mPlaneAllocWidth[0] ? traits.mPlaneAllocWidth[0]
                                                 : sizes.visibleWidth;
    sizes.height = geometry.mForcedAllocHeight     ? geometry.mForcedAllocHeight
                   : traits.mPlaneAllocHeight[0] ? traits.mPlaneAllocHeight[0]
                                                   : sizes.visibleHeight;
    return sizes;
}

// The width is in full-resolution pixels even for a subsampled plane, because the caller applies
// the plane's horizontal shift afterwards. A forced width holds for every plane alike.
int64_t PlaneAllocWidth(const CImageTraits& traits, const SurfaceSizes& sizes, int plane)
{
    if (traits.mGeometry.mForcedAllocWidth)
        return traits.mGeometry.mForcedAllocWidth;
    return traits.mPlaneAllocWidth[plane] ? traits.mPlaneAllocWidth[plane] : sizes.visibleWidth;
}

// Also in full-resolution rows; PlaneBytes does the halving for planes with fewer rows, so the
// result must not be shifted before it is passed there.
int64_t PlaneAllocHeight(const CImageTraits& traits, const SurfaceSizes& sizes, int plane)
{
    if (traits.mGeometry.mForcedAllocHeight)
        return traits.mGeometry.mForcedAllocHeight;
    return traits.mPlaneAllocHeight[plane] ? traits.mPlaneAllocHeight[plane] : sizes.visibleHeight;
}

// The bytes of a plane: its row length times its allocation height, halved
// for planes whose rows halve.
int64_t PlaneBytes(int32_t format, int plane, int64_t rowBytes, int64_t allocHeight)
{
    // With rows of 1920 bytes and 1082 lines this is 2077440 bytes, or 1038720 for a plane with
    // half the rows.
    const int64_t bytes = rowBytes * allocHeight;
    return (GetSubsamplingBits(format, plane) & 2) ? bytes / 2 : bytes;
}

// Fills the surface properties; false when a value does not fit.
bool FillSurfaceProperties(CFMutableDictionaryRef properties, const CImageTraits& traits, bool useAllocationSizes,
                           bool global)
{
    const SurfaceSizes sizes = SizesOf(traits, useAllocationSizes);
    const int32_t format = traits.mFormat.mPixelFormat;
    // The chain stops at the first value that does not fit, which leaves the dictionary partly
    // filled; the caller then has to discard it.
    bool fits = SetNumber(properties, kIOSurfaceWidth, sizes.width) &&
                SetNumber(properties, kIOSurfaceHeight, sizes.height) &&
                SetNumber(properties, kIOSurfaceSubsampling, SubsamplingOf(format));
    const uint32_t code =
        GetCVPixelFormatForPixelFormat(traits.mFormat, false, traits.mGeometry.mColorSpec.mFullRange != 0);
    // Without a matching CoreVideo code the key is left out instead of being written as 0.
    if (code != 0)
        fits = fits && SetNumber(properties, kIOSurfacePixelFormat, code);
    const int planes = GetPlaneCount(format);
    // A single plane is described by the surface's own keys, without a plane table. With 4-byte
    // elements, no shift and an allocation of 1920x1082, a row takes 7680 bytes and the surface
    // 8309760.
    if (planes == 1) {
        const int64_t element = GetBytesPerElement(format, 0);
        const int64_t rowBytes = (PlaneAllocWidth(traits, sizes, 0) >> GetHorizontalShift(format, 0)) * element;
        fits = fits && SetNumber(properties, kIOSurfaceBytesPerElement, element) &&
               SetNumber(properties, kIOSurfaceBytesPerRow, rowBytes) &&
               SetNumber(properties, kIOSurfaceAllocSize,
                         PlaneBytes(format, 0, rowBytes, PlaneAllocHeight(traits, sizes, 0)));
    } else {
        CFMutableArrayRef table = CFArrayCreateMutable(kCFAllocatorDefault, planes, &kCFTypeArrayCallBacks);
        const ScopedCF ownTable(table);
        // Planes lie back to back, each starting where the one before ends. If the first plane
        // takes 2077440 bytes, the second has that offset.
        int64_t offset = 0;
        for (int plane = 0; plane < planes && fits; ++plane) {
            CFMutableDictionaryRef entry = NewDictionary();
            const ScopedCF ownEntry(entry);
            const int hShift = GetHorizontalShift(format, plane);
            const int64_t element = GetBytesPerElement(format, plane);
            // A half-width plane with 2-byte elements and an allocation width of 1920 has rows of
            // 960 * 2 = 1920 bytes.
            const int64_t rowBytes = (PlaneAllocWidth(traits, sizes, plane) >> hShift) * element;
            const int64_t size = PlaneBytes(format, plane, rowBytes, PlaneAllocHeight(traits, sizes, plane));
            // Plane width and height follow the declared size, while row length and byte size
            // follow the allocation, so a plane may hold more than it shows.
            fits = SetNumber(entry, kIOSurfacePlaneWidth, sizes.width >> hShift) &&
                   SetNumber(entry, kIOSurfacePlaneHeight, sizes.height >> GetVerticalShift(format, plane)) &&
                   SetNumber(entry, kIOSurfacePlaneBytesPerRow, rowBytes) &&
                   SetNumber(entry, kIOSurfacePlaneOffset, offset) && SetNumber(entry, kIOSurfacePlaneSize, size) &&
                   SetNumber(entry, kIOSurfacePlaneBytesPerElement, element);
            offset += size;
            CFArrayAppendValue(table, entry);
        }
        CFDictionarySetValue(properties, kIOSurfacePlaneInfo, table);
    }
    CFDictionarySetValue(properties, kIOSurfacePixelSizeCastingAllowed, kCFBooleanTrue);
    // A global surface can be looked up by its ID from other processes.
    if (global)
        CFDictionarySetValue(properties, kIOSurfaceIsGlobal, kCFBooleanTrue);
    return fits;
}

}  // namespace

int32_t UCVMigrateIOSurfaceIfAppropriate(CAbstractFramePtr& frame, const CAbstractFrameConversionDest& dest,
                                         const CAbstractFrameDeviceSetPtr& deviceSet)
{
    // This and the following checks return 0 with the frame untouched: not being a candidate for
    // migration is no error.
    if (!frame || !IsSurfaceSpec(frame->GetSpec()) || !IsSurfaceSpec(dest.mSpec))
        return 0;
    // This may refer into the old frame, so it must be read only before the frame is replaced at
    // the end.
    const CAbstractFrameSpec& spec = frame->GetSpec();
    // The pixel buffer is reused as it is, so the traits have to match already; nothing here could
    // convert them.
    if (!spec.GetTraits().Matches(dest.mSpec.GetTraits(),
                                  CImageMatchRule(kMatchFirstUnset, kMatchFirstUnset, kMatchFirstUnset)))
        return 0;
    if (dest.mStore) {
        const CCountedPtr<CAbstractFrameStore> own = CCountedPtr<CRemoteVideoFrameStore>(frame->GetStore())
                                                         .DynamicCast<CAbstractFrameStore>();
        // A frame without a store also fails this test when the destination names one.
        if (own.get() != dest.mStore.get())
            return 0;
    }
    const CCountedPtr<CAbstractAdapterID>& adapter = dest.mSpec.GetAdapterID();
    // Adapters are compared by object, so two objects for the same adapter count as different and
    // lead to a migration.
    if (!adapter || adapter.get() == spec.GetAdapterID().get())
        return 0;
    // Only this class gives access to the pixel buffer that is to be carried over; other frames
    // are left alone.
    const CCountedPtr<Frame> pixelBufferFrame = frame.DynamicCast<Frame>();
    if (!pixelBufferFrame)
        return 0;
    const CRelayLoggerPtr logger = frame->GetDevice() ? frame->GetDevice()->GetLogger() : nullptr;
    // Only the adapter changes; traits and map mode are taken from the frame.
    const CAbstractFrameSpec newSpec(kFrameTypeCoreVideo, adapter, spec.GetTraits(), spec.GetMapMode(),
                                     kFrameSubtypeCVIOSurface);
    const DevicePtr device =
        deviceSet ? deviceSet->GetDeviceForSpec(newSpec, true, true).DynamicCast<CCoreVideoFrameDevice>() : nullptr;
    // A missing device set and a device of another kind both end here.
    if (!device) {
        RelayLoggerPrintf(logger, kMigrateOrigin, 5, "CoreVideo IOSurface migration failed, cannot find device.");
        return kNoxResultInvalidPointer;
    }
    // Borrowed from the old frame, which pixelBufferFrame keeps alive until the new frame has been
    // built.
    CVPixelBufferRef buffer = pixelBufferFrame->GetPixelBuffer();
    CCountedPtr<Frame> moved;
    const int32_t hr = SafeNew(moved, device, CAbstractFrameSpec(newSpec), buffer);
    if (hr < 0) {
        RelayLoggerPrintf(logger, kMigrateOrigin, 5, "CoreVideo IOSurface migration failed with error %d (%s).", hr,
                          NoxGetResultName(hr));
        return hr;
    }
    // The caller's pointer is replaced only after construction succeeded, so every failure above
    // leaves the old frame in place.
    frame = CAbstractFramePtr(moved);
    return 0;
}

IOSurfaceRef UCVCreateIOSurfaceForTraits(const CImageTraits& traits, bool useAllocationSizes, bool global)
{
    CFMutableDictionaryRef properties = NewDictionary();
    const ScopedCF ownProperties(properties);
    // The partly filled dictionary is dropped by its guard.
    if (!FillSurfaceProperties(properties, traits, useAllocationSizes, global))
        return nullptr;
    return IOSurfaceCreate(properties);
}

int32_t UCVMakeFrameFromCGImageOnDevice(CAbstractFramePtr& out, const CCountedPtr<CCoreVideoFrameDevice>& device,
                                        CGImageRef image, const CAbstractFrameMapMode& mapMode)
{
    // The frame is made on the device: without one there is nothing to ask.
    if (!device)
        return kNoxResultInvalidPointer;
    const size_t width = CGImageGetWidth(image);
    const size_t height = CGImageGetHeight(image);
    CFMutableDictionaryRef attributes = NewDictionary();
    const ScopedCF ownAttributes(attributes);
    // Both keys ask CoreVideo for a memory layout that Core Graphics can use directly, as the
    // bitmap context below draws straight into the buffer.
    CFDictionarySetValue(attributes, kCVPixelBufferCGImageCompatibilityKey, kCFBooleanTrue);
    CFDictionarySetValue(attributes, kCVPixelBufferCGBitmapContextCompatibilityKey, kCFBooleanTrue);
    CVPixelBufferRef buffer = nullptr;
    // 'BGRA' is the byte order the bitmap context writes (premultiplied alpha
    // first in little-endian words).
    CVReturn hr = CVPixelBufferCreate(kCFAllocatorDefault, width, height, kCVPixelFormatType_32BGRA, attributes,
                                      &buffer);
    if (hr < 0)
        return hr;
    // The guard drops the creation reference on return, so the frame made below must hold its own
    // reference to the buffer.
    const ScopedCF ownBuffer(buffer);
    // The base address is valid only while the buffer is locked, and flag 0 locks it for writing.
    // From here on errors go into result instead of returning early, so that the unlock at the end
    // is reached.
    hr = CVPixelBufferLockBaseAddress(buffer, 0);
    if (hr < 0)
        return hr;
    int32_t result = 0;
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    // The row length is asked from the buffer because CoreVideo may pad rows beyond width * 4
    // bytes.
    CGContextRef context = space ? CGBitmapContextCreate(CVPixelBufferGetBaseAddress(buffer), width, height, 8,
                                                         CVPixelBufferGetBytesPerRow(buffer), space,
                                                         kCGImageAlphaPremultipliedFirst | kCGBitmapByteOrder32Little)
                                 : nullptr;
    // A colour space that could not be made also ends here, since the context is then null.
    if (!context) {
        result = kNoxResultGenericFailure;
    } else {
        CGContextDrawImage(context, CGRectMake(0, 0, CGFloat(width), CGFloat(height)), image);
        // The context points into the locked memory and is finished before the unlock.
        CGContextRelease(context);
        const CCoreVideoAdapterIDPtr adapter = device->GetAdapterID().DynamicCast<CCoreVideoAdapterID>();
        CAbstractFrameSpec spec;
        // The description is read from the finished buffer, so its row lengths and allocation are
        // those CoreVideo chose.
        UCVGetSpecForPixelBuffer(spec, buffer, kFrameSubtypeAny, adapter, mapMode,
                                 CDeinterlaceMode(CDeinterlaceMode::kNowhere, CDeinterlaceMode::kNowhere),
                                 CColorSpec(CColorSpec::kColorSpecDefault));
        CCountedPtr<Frame> frame;
        result = SafeNew(frame, device, CAbstractFrameSpec(spec), buffer);
        if (result == 0)
            out = CAbstractFramePtr(frame);
    }
    if (space)
        CGColorSpaceRelease(space);
    // Runs before the guards, which release the buffer only when the function returns.
    CVPixelBufferUnlockBaseAddress(buffer, 0);
    return result;
}

int32_t UCVMakeFrameFromCGImage(CAbstractFramePtr& out, CGImageRef image, const UAbstractHubPtr& hub,
                                const CAbstractFrameMapMode& mapMode)
{
    // Cleared first, so any failure leaves the caller with null and not with an earlier frame.
    out = nullptr;
    try {
        CCoreVideoAdapterIDPtr adapter;
        UCVFindAdapterID(hub ? hub->GetStatics() : nullptr, adapter, 0, kGPUManufacturerUnknown);
        // Carries no traits, because it serves only to find the device; the caller's map mode goes
        // to the frame itself.
        const CAbstractFrameSpec spec(kFrameTypeCoreVideo, CCountedPtr<CAbstractAdapterID>(adapter),
                                      kFrameMapModeAny, kFrameSubtypeDefault);
        const DevicePtr device =
            hub && hub->GetDeviceSet()
                ? hub->GetDeviceSet()->GetDeviceForSpec(spec, true, true).DynamicCast<CCoreVideoFrameDevice>()
                : nullptr;
        // Reached without a hub, without a device set, or when the device found is not a CoreVideo
        // one.
        if (!device)
            return kNoxResultGenericFailure;
        return UCVMakeFrameFromCGImageOnDevice(out, device, image, mapMode);
    } catch (int code) {
        // A thrown int is taken to be the result code and handed back as it is.
        return code;
    } catch (...) {
        return kNoxResultExceptionNotHandled;
    }
}
