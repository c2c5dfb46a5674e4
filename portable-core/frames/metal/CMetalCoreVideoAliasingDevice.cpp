/*
 * Gives CoreVideo frames a Metal face without copying pixels, by wrapping each plane in a texture
 * from a CoreVideo texture cache. MakeFrame and MakeFrameForStore send the MetalCoreVideo subtype
 * to DoMakeFrame, which makes a new CoreVideo frame, while GetMetalFrame starts from an existing
 * one. Both paths first take an alias lock and then meet in MakeAliasedFrame, which builds the
 * textures and hands them to ConstructAliasedFrame. The lock must come first, because the finished
 * frame keeps it as its aliasing parent.
 */
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"

#include "platform/corefoundation/CFDictionary.h"
#include "platform/corefoundation/CFNumber.h"
#include "platform/corevideo/CVPixelBuffer.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoFrame.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasedFrame.h"
#include "portable-core/frames/metal/MetalPlaneSubsampling.h"
#include "portable-core/imageconversion/PixelFormatMetal.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalCoreVideoAliasingDevice, const CMetalLibraryPtr&,
                             const CCountedPtr<CCoreVideoFrameDevice>&, const CCoreVideoAdapterIDPtr&>
    sConstructor1;
const TRegisteredConstructor<CMetalCoreVideoAliasingDevice, CMetalLibraryPtr&, CCountedPtr<CCoreVideoFrameDevice>&,
                             CCoreVideoAdapterIDPtr>
    sConstructor2;
const TRegisteredDynCast<CMetalCoreVideoAliasingDevice> sDynCast;

constexpr int kLogError = 5;
const char kDoMakeFrameOrigin[] =
    "static CAbstractFramePtr CMetalCoreVideoAliasingDevice::DoMakeFrame(const CMetalCoreVideoAliasingDevicePtr &, "
    "const CAbstractFrameSpec &, const CAbstractFrameStorePtr &)";

// Runs inside the constructor's initializer list, before the body has checked coreVideo, so it has
// to cope with a null device itself. An adapter given explicitly wins; otherwise the CoreVideo
// device's adapter is used if it is of the CoreVideo kind.
CCoreVideoAdapterIDPtr AdapterFor(const CCountedPtr<CCoreVideoFrameDevice>& coreVideo,
                                  const CCoreVideoAdapterIDPtr& adapter)
{
    if (adapter)
        return adapter;
    CCoreVideoAdapterIDPtr found =
        coreVideo ? coreVideo->GetAdapterID().DynamicCast<CCoreVideoAdapterID>() : CCoreVideoAdapterIDPtr();
    if (!found)
        NoxThrowResult(kNoxResultInvalidPointer);
    return found;
}

// A dictionary with CF-typed keys and values that releases itself.
class ScopedMutableDictionary {
public:
    ScopedMutableDictionary()
        : mDictionary(CFDictionaryCreateMutable(kCFAllocatorDefault, 16, &kCFTypeDictionaryKeyCallBacks,
                                                &kCFTypeDictionaryValueCallBacks))
    {
    }
    ~ScopedMutableDictionary()
    {
        if (mDictionary)
            CFRelease(mDictionary);
    }
    // Copying is ruled out because two holders would each release the same dictionary.
    ScopedMutableDictionary(const ScopedMutableDictionary&) = delete;
    ScopedMutableDictionary& operator=(const ScopedMutableDictionary&) = delete;

    CFMutableDictionaryRef get() const { return mDictionary; }
    void SetInt(CFStringRef key, int32_t value)
    {
        // The dictionary was created with CF value callbacks and retains the number, so the
        // creation reference is released right after the insertion.
        CFNumberRef number = CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &value);
        CFDictionarySetValue(mDictionary, key, number);
        CFRelease(number);
    }

private:
    CFMutableDictionaryRef mDictionary;
};

void LogAliasFailure(const CRelayLoggerPtr& logger, AFResult code, const char* what)
{
    CLogMessage message(logger, kLogError, kDoMakeFrameOrigin);
    message.Text().AppendFormat(256, "Error %d (%s) %s", code, NoxGetResultName(code), what);
}

}  // namespace

CMetalCoreVideoAliasingDevice::CMetalCoreVideoAliasingDevice(const CMetalLibraryPtr& metalLibrary,
                                                             const CCountedPtr<CCoreVideoFrameDevice>& coreVideo,
                                                             const CCoreVideoAdapterIDPtr& adapter)
    : CMetalFrameDevice(metalLibrary, AdapterFor(coreVideo, adapter))
{
    // Still needed after AdapterFor, which returns early when an adapter is given and then never
    // looks at coreVideo.
    if (!coreVideo)
        NoxThrowResult(kNoxResultInvalidPointer);
    coreVideoDevice = coreVideo;
    const ScopedMutableDictionary cacheAttributes;
    const ScopedMutableDictionary textureAttributes;
    // Both attribute dictionaries are passed empty. The Metal device comes from the base class,
    // which is fully constructed by now.
    const CVReturn code = CVMetalTextureCacheCreate(kCFAllocatorDefault, cacheAttributes.get(), device.get(),
                                                    textureAttributes.get(), &textureCache);
    NoxThrowIfFailed(code);
}

CMetalCoreVideoAliasingDevice::~CMetalCoreVideoAliasingDevice()
{
    coreVideoDevice.reset();
    // The cache was created on the base class's Metal device, which outlives this body because the
    // base destructor runs afterwards.
    if (textureCache)
        CFRelease(textureCache);
    textureCache = nullptr;
}

CAbstractFramePtr CMetalCoreVideoAliasingDevice::MakeFrame(const CAbstractFrameSpec& spec)
{
    if (spec.GetSubtype() == kFrameSubtypeMetalCoreVideo)
        return DoMakeFrame(CMetalCoreVideoAliasingDevicePtr(this), spec, nullptr);
    return CMetalFrameDevice::MakeFrame(spec);
}

CAbstractFramePtr CMetalCoreVideoAliasingDevice::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    // A null store falls through to the base class, as does a store of another subtype.
    if (store && store->GetSpec().GetSubtype() == kFrameSubtypeMetalCoreVideo)
        return DoMakeFrame(CMetalCoreVideoAliasingDevicePtr(this), store->GetSpec(), store);
    return CMetalFrameDevice::MakeFrameForStore(store);
}

bool CMetalCoreVideoAliasingDevice::IsSpecCompatible(const CAbstractFrameSpec& spec)
{
    return IsSpecCompatibleWith(spec, true);
}

void CMetalCoreVideoAliasingDevice::ConstructAliasedFrame(CMetalFramePtr& out, const CAbstractFrameLockedPtr& locked,
                                                          const CMetalCoreVideoAliasingPars& pars,
                                                          const CAbstractFrameStorePtr& store)
{
    CCountedPtr<CMetalCoreVideoAliasedFrame> frame;
    CMetalCoreVideoAliasingDevice* self = this;
    // The argument order picks the constructor: lock, parameters and store for a pooled frame, or
    // device, lock and parameters for a plain one. The raw pointer in self matches the plain
    // constructor's device parameter.
    const int32_t code = store ? SafeNew(frame, locked, pars, store) : SafeNew(frame, self, locked, pars);
    out = code == 0 ? CMetalFramePtr(frame) : nullptr;
}

// Builds the description and one texture pair per plane in a local parameter block, then
// constructs the frame from it. Any early return lets that block release the textures gathered so
// far, and out is not touched before the final construction step.
AFResult CMetalCoreVideoAliasingDevice::MakeAliasedFrame(CMetalFramePtr& out,
                                                         const CMetalCoreVideoAliasingDevicePtr& device,
                                                         const CAbstractFrameLockedPtr& locked,
                                                         const CAbstractFrameStorePtr& store)
{
    const CCoreVideoFramePtr coreVideo = locked.GetFrame().DynamicCast<CCoreVideoFrame>();
    if (!coreVideo)
        return kNoxResultInvalidPointer;
    if (!device)
        return kNoxResultGenericFailure;

    CMetalCoreVideoAliasingPars pars;
    // Starting from the CoreVideo frame's own description keeps its traits, and only the type and
    // subtype change. The pixel layout the textures are built from is therefore that of the memory
    // they share.
    pars.spec = coreVideo->GetSpec();
    pars.spec.SetType(kFrameTypeMetal, kFrameSubtypeMetalCoreVideo);
    // A pooled frame takes its description from the store, so anything but an equal one would make
    // the frame misdescribe its textures.
    if (store && !store->GetSpec().IsEqual(pars.spec))
        return kNoxResultGenericFailure;

    // The picture size; rows and columns the allocation holds beyond it are
    // extended pixels of the textures.
    const CImageTraits& traits = pars.spec.GetTraits();
    const int32_t width = traits.GetEffectiveWidth();
    const int32_t height = traits.GetEffectiveHeight();
    ScopedMutableDictionary textureAttributes;
    // Measured on plane 0. For an effective size of 1920 x 1080 in an allocation of 1920 x 1088,
    // the right value is 0 and its key is left out, while the bottom value is 8 and is set.
    const int32_t extendedRight = traits.GetPlaneAllocWidth(0) - width;
    const int32_t extendedBottom = traits.GetPlaneAllocHeight(0) - height;
    if (extendedRight > 0)
        textureAttributes.SetInt(kCVPixelBufferExtendedPixelsRightKey, extendedRight);
    if (extendedBottom > 0)
        textureAttributes.SetInt(kCVPixelBufferExtendedPixelsBottomKey, extendedBottom);

    MTLPixelFormat formats[4] = {};
    int32_t layout = 0;
    // Fills one format per plane and returns the number of planes, which bounds the loop below.
    // The array has room for four; layout is only an output the call requires and is not read
    // here.
    const int planes = GetMetalTextureFormatsForPixelFormat(traits.mFormat, formats, &layout, true, false);
    if (planes < 1)
        return kNoxResultGenericFailure;
    for (int plane = 0; plane < planes; ++plane) {
        // Bit 0 of the result is the width flag and bit 1 the height flag. A value of 3 passes 1
        // for both sizes, 1 passes it for the width only, and 0 leaves both flags clear.
        const int subsampling = GetMetalPlaneSubsampling(traits.mFormat.mPixelFormat, plane);
        CVMetalTextureRef texture = nullptr;
        const CVReturn code = CVMetalTextureCacheCreateTextureFromImage(
            kCFAllocatorDefault, device->textureCache, coreVideo->ImageRef, textureAttributes.get(), formats[plane],
            static_cast<size_t>(SubsampleMetalPlaneSize(width, subsampling & 1)),
            static_cast<size_t>(SubsampleMetalPlaneSize(height, (subsampling >> 1) & 1)), static_cast<size_t>(plane),
            &texture);
        // Checked before the reference is wrapped, since a failed creation leaves no texture to
        // own.
        if (code != 0)
            return code;
        // The arrays take references of their own; the creation one goes.
        const CVMetalTextureEncap coreVideoTexture(texture);
        // The raw pointer is used again below, after this release. It stays valid because
        // coreVideoTexture holds its own reference until the end of the iteration.
        CFRelease(texture);
        int32_t appended = pars.coreVideoTextures.Append(coreVideoTexture);
        // Appended only after the CoreVideo texture went in, so index i means the same plane in
        // both arrays.
        if (appended == 0)
            appended = pars.textures.Append(MTLTextureEncap(CVMetalTextureGetTexture(texture)));
        if (appended != 0)
            return appended;
    }
    device->ConstructAliasedFrame(out, locked, pars, store);
    return 0;
}

// Works in three steps: a CoreVideo frame of the same traits, an alias lock on it, and the Metal
// frame over that lock. A failure of the first two or a negative code from the third is logged and
// gives null.
CAbstractFramePtr CMetalCoreVideoAliasingDevice::DoMakeFrame(const CMetalCoreVideoAliasingDevicePtr& device,
                                                             const CAbstractFrameSpec& spec,
                                                             const CAbstractFrameStorePtr& store)
{
    if (!device || !device->coreVideoDevice)
        return nullptr;
    CAbstractFrameSpec coreVideoSpec = spec;
    // The request describes a Metal frame, so type, subtype and adapter are swapped for ones the
    // CoreVideo device can serve; the rest of the description carries over.
    coreVideoSpec.SetType(kFrameTypeCoreVideo, kFrameSubtypeCVIOSurface);
    coreVideoSpec.SetAdapterID(device->coreVideoDevice->GetAdapterID());
    CCountedPtr<CCoreVideoPixelBufferFrame> coreVideo =
        device->coreVideoDevice->MakeFrame(coreVideoSpec).DynamicCast<CCoreVideoPixelBufferFrame>();
    if (!coreVideo) {
        CLogMessage message(device->GetLogger(), kLogError, kDoMakeFrameOrigin);
        message.Text().Append("Error spawning CoreVideo frame to alias with Metal.");
        return nullptr;
    }
    // The new frame is this device's to write; the aliased frame keeps its
    // own copy of the hold.
    CAbstractAliasingPars aliasing;
    aliasing.mDevice = CAbstractFrameDevicePtr(device);
    AFResult code = 0;
    // Locked for writing with a time-out of 0: the frame was made just above, so there is no other
    // user to wait for.
    const CAbstractFrameLockedPtr locked = coreVideo->LockForAliasing(true, 0, aliasing, false, &code);
    if (!locked) {
        LogAliasFailure(device->GetLogger(), code, "acquiring alias lock on CoreVideo frame for Metal.");
        return nullptr;
    }
    CMetalFramePtr frame;
    code = MakeAliasedFrame(frame, device, locked, store);
    if (code < 0) {
        LogAliasFailure(device->GetLogger(), code, "aliasing CoreVideo frame for Metal.");
        return nullptr;
    }
    return CAbstractFramePtr(frame);
}

AFResult CMetalCoreVideoAliasingDevice::GetMetalFrame(CMetalFramePtr& out, bool forWriting,
                                                      const CAbstractFramePtr& frame,
                                                      const CAbstractFrameConversion& conversion)
{
    // A frame that is Metal already needs no alias lock, so forWriting and the conversion play no
    // part for it. For others the failed cast leaves out null, which the error returns below rely
    // on.
    out = frame.DynamicCast<CMetalFrame>();
    if (out)
        return 0;
    const CCoreVideoFramePtr coreVideo = frame.DynamicCast<CCoreVideoFrame>();
    if (!coreVideo)
        return kNoxResultInvalidPointer;
    CAbstractAliasingPars aliasing;
    aliasing.mDevice = CAbstractFrameDevicePtr(this);
    AFResult code = 0;
    const CAbstractFrameLockedPtr locked =
        coreVideo->LockForAliasing(forWriting, conversion.mAliasingTimeout, aliasing, false, &code);
    // A missing lock must never come back as success, so a code that is not negative is replaced
    // by the generic failure.
    if (!locked)
        return code < 0 ? code : kNoxResultGenericFailure;
    // No store is passed, so the result is a plain frame tied to this device. It keeps the alias
    // hold after the local lock is gone.
    return MakeAliasedFrame(out, CMetalCoreVideoAliasingDevicePtr(this), locked, nullptr);
}

namespace {

// The CoreVideo adapter of one GPU that a frame description names; null for any other.
CCoreVideoAdapterIDPtr GPUAdapterOf(const CAbstractFrameSpec& spec)
{
    // The cast gives null for a missing adapter and for one of another kind, so both end up as not
    // counting.
    CCoreVideoAdapterIDPtr adapter = spec.GetAdapterID().DynamicCast<CCoreVideoAdapterID>();
    if (!adapter || adapter->IsCPU() || adapter->IsMultiplex())
        return nullptr;
    return adapter;
}

}  // namespace

bool HaveCompatibleCoreVideoAdapters(const CAbstractFrameConversion& conversion)
{
    const CCoreVideoAdapterIDPtr source = GPUAdapterOf(conversion.GetSource().mSpec);
    const CCoreVideoAdapterIDPtr dest = GPUAdapterOf(conversion.GetDest().mSpec);
    // Identity matters only when both sides name a GPU. With one GPU side there is nothing to
    // conflict with it, and the last line then yields true.
    if (source && dest)
        return source->IsSameAdapter(dest.get());
    return source || dest;
}
