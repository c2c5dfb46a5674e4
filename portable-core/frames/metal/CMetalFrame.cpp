/*
 * Holds the per-plane textures of a Metal frame, either by creating them from the frame
 * description or by copying an array handed in. Creation runs through MakeTextures, which lets
 * FillTextures do the work and turns its plain false into a log line and an exception.
 * FillTextures gets its descriptors first, then allocates each texture on the device or lays it
 * over a plane of an IOSurface, borrowing one from a new CoreVideo pixel buffer through
 * MakeSurface when none was given. Frames of this class refuse CPU mapping.
 */
#include "portable-core/frames/metal/CMetalFrame.h"

#include "platform/corevideo/CVPixelBuffer.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLTextureDescriptor.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoPixelBufferFrame.h"
#include "portable-core/frames/metal/MetalArrayPrinting.h"
#include "portable-core/frames/metal/MetalInteropHub.h"
#include "portable-core/frames/metal/MetalTextureDescriptors.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"

#include <utility>

namespace {

const TRegisteredConstructor<CMetalFrame, const CMetalFrameDevicePtr&, const CAbstractFrameSpec&, const IOSurfaceRef&,
                             const CAbstractFrameLockedPtr&>
    sConstructor1;
const TRegisteredConstructor<CMetalFrame, const CMetalFrameDevicePtr&, const CAbstractFrameSpec&, const IOSurfaceRef&>
    sConstructor1b;
const TRegisteredConstructor<CMetalFrame, const CAbstractFrameStorePtr&> sConstructor2;
const TRegisteredConstructor<CMetalFrame, const CMetalFrameDevicePtr&, const CAbstractFrameSpec&,
                             const TBarebonesLazyArray<MTLTextureEncap>&, const CAbstractFrameLockedPtr&>
    sConstructor3;
const TRegisteredConstructor<CMetalFrame, const CAbstractFrameStorePtr&, const TBarebonesLazyArray<MTLTextureEncap>&,
                             const CAbstractFrameLockedPtr&>
    sConstructor4;

constexpr int kLogError = 5;
const char kMakeTexturesOrigin[] =
    "static TBarebonesLazyArray<MTLTextureEncap> CMetalFrame::MakeTextures(const CMetalFrameDevicePtr &, const "
    "CAbstractFrameSpec &, const IOSurfaceRef &)";

// Throws the invalid-pointer code for a null store as well as for a store whose device is not a
// Metal one, so callers can use the result unchecked.
CMetalFrameDevicePtr MetalDeviceOfStore(const CAbstractFrameStorePtr& store)
{
    CMetalFrameDevicePtr device = store ? store->GetDevice().DynamicCast<CMetalFrameDevice>() : nullptr;
    if (!device)
        NoxThrowResult(kNoxResultInvalidPointer);
    return device;
}

// One retained reference to a surface, released when the holder goes.
class SurfaceHolder {
public:
    SurfaceHolder() = default;
    // Takes a reference of its own and leaves the caller's alone, which suits the borrowed pointer
    // that CVPixelBufferGetIOSurface returns.
    explicit SurfaceHolder(IOSurfaceRef surface) : mSurface(surface)
    {
        if (mSurface)
            CFRetain(mSurface);
    }
    SurfaceHolder(SurfaceHolder&& other) noexcept : mSurface(other.mSurface) { other.mSurface = nullptr; }
    SurfaceHolder& operator=(SurfaceHolder&& other) noexcept
    {
        // Swapping hands the old surface to the moved-from holder, whose destructor releases it,
        // so nothing has to be released here.
        std::swap(mSurface, other.mSurface);
        return *this;
    }
    SurfaceHolder(const SurfaceHolder&) = delete;
    SurfaceHolder& operator=(const SurfaceHolder&) = delete;
    ~SurfaceHolder()
    {
        if (mSurface)
            CFRelease(mSurface);
    }
    IOSurfaceRef Get() const { return mSurface; }

private:
    IOSurfaceRef mSurface = nullptr;
};

// A surface for a MetalIOSurface frame made without one: the surface of a
// new CoreVideo pixel buffer of the frame description, sized as the first plane's
// texture, from a CoreVideo device of the interop hub's device set. The
// buffer goes when its frame does; the textures keep the surface alive.
SurfaceHolder MakeSurface(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                          const MTLTextureDescriptor& firstPlane)
{
    // Any missing link, be it the hub, its device set, a CoreVideo device or the frame, gives an
    // empty holder, which FillTextures treats as failure.
    const UAbstractHubPtr hub = GetMetalInteropHub(device->GetLogger());
    if (!hub || !hub->GetDeviceSet())
        return {};
    CImageTraits traits = spec.GetTraits();
    // The size comes from the descriptor and not from the description, so that the surface's first
    // plane fits the texture laid over it. The pixel format and other traits stay as they are.
    traits.mWidth = static_cast<int32_t>(firstPlane.width);
    traits.mHeight = static_cast<int32_t>(firstPlane.height);
    const CAbstractFrameSpec coreVideoSpec(kFrameTypeCoreVideo, spec.GetAdapterID(), traits, spec.GetMapMode(),
                                           kFrameSubtypeCVIOSurface);
    const CCountedPtr<CCoreVideoFrameDevice> coreVideo =
        hub->GetDeviceSet()->GetDeviceForSpec(coreVideoSpec, true, true).DynamicCast<CCoreVideoFrameDevice>();
    if (!coreVideo)
        return {};
    CCountedPtr<CCoreVideoPixelBufferFrame> frame;
    SafeNew(frame, coreVideo, coreVideoSpec);
    // The code SafeNew returns is not needed, because a failed construction shows as a null frame.
    if (!frame)
        return {};
    // The holder retains the surface before the local frame is destroyed at the end of this
    // function; without that reference the surface could go with its pixel buffer.
    return SurfaceHolder(CVPixelBufferGetIOSurface(frame->GetPixelBuffer()));
}

// Makes the textures; false on any failure (out may hold some).
bool FillTextures(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec, const IOSurfaceRef& surface,
                  TBarebonesLazyArray<MTLTextureEncap>& out)
{
    if (!device || spec.GetType() != kFrameTypeMetal)
        return false;
    const CMetalLibraryPtr library = device->library;
    if (!library || !device->device)
        return false;
    const CAbstractFrameSubtype subtype = spec.GetSubtype();
    // A surface passed along with any other subtype is an error, not something to be ignored.
    if (surface && subtype != kFrameSubtypeMetalIOSurface)
        return false;
    TBarebonesLazyArray<MTLTextureDescriptorEncap> descriptors;
    // Also guarantees at least one descriptor, which the access to descriptors[0] below depends
    // on.
    if (MakeMetalTextureDescriptors(spec, descriptors) <= 0)
        return false;
    MTLDevice& metal = *device->device.get();
    // Declared outside the branch so that a borrowed surface stays retained through the whole
    // loop; useSurface is only a raw pointer to it.
    SurfaceHolder ownSurface;
    IOSurfaceRef useSurface = surface;
    if (subtype == kFrameSubtypeMetalIOSurface && !surface) {
        ownSurface = MakeSurface(device, spec, *descriptors[0].get());
        useSurface = ownSurface.Get();
        if (!useSurface)
            return false;
    }
    for (int32_t plane = 0; plane < descriptors.GetCount(); ++plane) {
        const MTLTextureDescriptor& descriptor = *descriptors[plane].get();
        std::shared_ptr<MTLTexture> texture;
        // Subtypes other than these two leave texture null and fail at the check below.
        // MetalCoreVideo is one of them: its frames must come with textures already made.
        if (subtype == kFrameSubtypeDefault) {
            texture = metal.newTextureWithDescriptor(descriptor);
        } else if (subtype == kFrameSubtypeMetalIOSurface) {
            // The planes share one surface, and the descriptor index doubles as the surface's
            // plane index.
            texture = metal.newTextureWithDescriptor(descriptor, useSurface, static_cast<NSUInteger>(plane));
        }
        if (!texture || out.Append(MTLTextureEncap(texture)) != 0)
            return false;
    }
    return true;
}

}  // namespace

CMetalFrame::CMetalFrame(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                         const IOSurfaceRef& surface, const CAbstractFrameLockedPtr& aliasingParent)
    : CAbstractFrame(spec, CAbstractFrameDevicePtr(device), aliasingParent)
{
    // The base class already has the description and the parent lock at this point. If this
    // throws, the base and the texture array are destroyed, but the destructor body below does not
    // run.
    MakeTextures(device, spec, surface, textures);
}

CMetalFrame::CMetalFrame(const CAbstractFrameStorePtr& store) : CAbstractFrame(store, CAbstractFrameLockedPtr())
{
    MakeTextures(MetalDeviceOfStore(store), store->GetSpec(), nullptr, textures);
}

// Takes the textures as they are and does not compare them with the description, so the caller has
// to supply matching ones in plane order.
CMetalFrame::CMetalFrame(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                         const TBarebonesLazyArray<MTLTextureEncap>& source,
                         const CAbstractFrameLockedPtr& aliasingParent)
    : CAbstractFrame(spec, CAbstractFrameDevicePtr(device), aliasingParent)
{
    CopyTextures(source);
}

CMetalFrame::CMetalFrame(const CAbstractFrameStorePtr& store, const TBarebonesLazyArray<MTLTextureEncap>& source,
                         const CAbstractFrameLockedPtr& aliasingParent)
    : CAbstractFrame(store, aliasingParent)
{
    CopyTextures(source);
}

CMetalFrame::~CMetalFrame()
{
    textures.Free();
}

void CMetalFrame::CopyTextures(const TBarebonesLazyArray<MTLTextureEncap>& source)
{
    NoxThrowIfFailed(textures.Reallocate(source.GetItems(), source.GetCount(), source.GetCount()));
}

void CMetalFrame::MakeTextures(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                               const IOSurfaceRef& surface, TBarebonesLazyArray<MTLTextureEncap>& out)
{
    // Whatever out held is dropped before anything is built, so it does not survive a failure
    // either.
    out.Free();
    if (FillTextures(device, spec, surface, out))
        return;
    // FillTextures may stop halfway, for example with plane 0 made and plane 1 refused; the
    // partial list is emptied so that out is either complete or empty.
    out.Free();
    {
        // The device may be the very thing that is missing, hence the null logger in its place.
        // The block ends the message's life before the throw.
        CLogMessage message(device ? device->GetLogger() : CRelayLoggerPtr(), kLogError, kMakeTexturesOrigin);
        message.Text().AppendFormat(128, "Error %d (%s) constructing Metal frame for spec: ", kNoxResultUnexpected,
                                    NoxGetResultName(kNoxResultUnexpected));
        spec.Print(message.Text());
    }
    NoxThrowIfFailed(kNoxResultUnexpected);
}

void CMetalFrame::Print(CLogText& text)
{
    text.AppendFormat(64, "[MetalFrame:%p ", static_cast<void*>(this));
    text.Append("Textures:");
    PrintTextureArray(text, textures);
    text.Append(" Spec:");
    GetSpec().Print(text);
    text.Append("]");
}

// Leaves the buffer untouched. CMetalCoreVideoAliasedFrame overrides this pair, since its pixels
// can be reached through its CoreVideo parent.
AFResult CMetalFrame::DoMap(CImageBufferSpec&, const CAbstractFrameMapMode&)
{
    return kAFResultNotMappable;
}

AFResult CMetalFrame::DoUnmap()
{
    return kAFResultNotMappable;
}

// Plane 0 stands for the whole frame, because FillTextures lays the planes over a single surface.
// The pointer is not retained for the caller, so it should not be kept beyond the frame without a
// reference of its own.
IOSurfaceRef CMetalFrame::GetIOSurface() const
{
    if (textures.GetCount() < 1 || !textures[0].get())
        return nullptr;
    return textures[0].get()->iosurface();
}
