#include "portable-core/frames/metal/CMetalFrame.h"

#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLTexture.h"
#include "platform/metal/MTLTextureDescriptor.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/metal/MetalArrayPrinting.h"
#include "portable-core/frames/metal/MetalTextureDescriptors.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalFrame, const CMetalFrameDevicePtr&, const CAbstractFrameSpec&, const IOSurfaceRef&,
                             const CAbstractFrameLockedPtr&>
    sConstructor1;
const TRegisteredConstructor<CMetalFrame, const CAbstractFrameStorePtr&> sConstructor2;
const TRegisteredConstructor<CMetalFrame, const CMetalFrameDevicePtr&, const CAbstractFrameSpec&,
                             const TBarebonesLazyArray<MTLTextureEncap>&, const CAbstractFrameLockedPtr&>
    sConstructor3;
const TRegisteredConstructor<CMetalFrame, const CAbstractFrameStorePtr&, const TBarebonesLazyArray<MTLTextureEncap>&,
                             const CAbstractFrameLockedPtr&>
    sConstructor4;
const TRegisteredDynCast<CMetalFrame> sDynCast;

constexpr int kLogError = 5;
const char kMakeTexturesOrigin[] =
    "static TBarebonesLazyArray<MTLTextureEncap> CMetalFrame::MakeTextures(const CMetalFrameDevicePtr &, const "
    "CAbstractFrameSpec &, const IOSurfaceRef &)";

CMetalFrameDevicePtr MetalDeviceOfStore(const CAbstractFrameStorePtr& store)
{
    CMetalFrameDevicePtr device = store ? store->GetDevice().DynamicCast<CMetalFrameDevice>() : nullptr;
    if (!device)
        NoxThrowResult(kNoxResultInvalidPointer);
    return device;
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
    if (surface && subtype != kFrameSubtypeMetalIOSurface)
        return false;
    TBarebonesLazyArray<MTLTextureDescriptorEncap> descriptors;
    if (MakeMetalTextureDescriptors(spec, descriptors) <= 0)
        return false;
    MTLDevice& metal = *device->device.get();
    for (int32_t plane = 0; plane < descriptors.GetCount(); ++plane) {
        const MTLTextureDescriptor& descriptor = *descriptors[plane].get();
        std::shared_ptr<MTLTexture> texture;
        if (subtype == kFrameSubtypeDefault) {
            texture = metal.newTextureWithDescriptor(descriptor);
        } else if (subtype == kFrameSubtypeMetalIOSurface && surface) {
            // A surface-backed frame made without a surface takes one from a
            // new pixel buffer, which needs the interop hub.
            texture = metal.newTextureWithDescriptor(descriptor, surface, static_cast<NSUInteger>(plane));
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
    MakeTextures(device, spec, surface, textures);
}

CMetalFrame::CMetalFrame(const CAbstractFrameStorePtr& store) : CAbstractFrame(store, CAbstractFrameLockedPtr())
{
    MakeTextures(MetalDeviceOfStore(store), store->GetSpec(), nullptr, textures);
}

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
    NoxThrowIfFailed(textures.Realloc(source.GetItems(), source.GetCount(), source.GetCount()));
}

void CMetalFrame::MakeTextures(const CMetalFrameDevicePtr& device, const CAbstractFrameSpec& spec,
                               const IOSurfaceRef& surface, TBarebonesLazyArray<MTLTextureEncap>& out)
{
    out.Free();
    if (FillTextures(device, spec, surface, out))
        return;
    out.Free();
    {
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

AFResult CMetalFrame::DoMap(CImageBufferSpec&, const CAbstractFrameMapMode&)
{
    return kAFResultNotMappable;
}

AFResult CMetalFrame::DoUnmap()
{
    return kAFResultNotMappable;
}

IOSurfaceRef CMetalFrame::GetIOSurface() const
{
    if (textures.GetCount() < 1 || !textures[0].get())
        return nullptr;
    return textures[0].get()->iosurface();
}
