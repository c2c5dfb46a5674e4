/*
 * Binds one CoreVideo adapter to its Metal device and shader library, then makes frames and shared
 * modules on top of them. The constructor throws unless it has both, so a finished object holds a
 * device and a shader library until its destructor runs. The typed module getters each turn their
 * arguments into a name and a 64-bit key and pass them through FindModule to the inherited
 * GetModule. AttemptToMakeNewModule is the other end of that path and picks the module class from
 * the key's high half. Unlike the constructor, frame and module creation report a failed build as
 * null.
 */
#include "portable-core/frames/metal/CMetalFrameDevice.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSString.h"
#include "platform/metal/MTLDevice.h"
#include "platform/metal/MTLLibrary.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/frames/metal/CMetalCommandQueue.h"
#include "portable-core/frames/metal/CMetalComputePipeline.h"
#include "portable-core/frames/metal/CMetalFrame.h"
#include "portable-core/frames/metal/CMetalRenderPipeline.h"
#include "portable-core/frames/metal/CMetalSamplerModule.h"
#include "portable-core/frames/metal/CMetalTargetRenderer.h"
#include "portable-core/frames/metal/LocalMetalIDClass.h"
#include "portable-core/frames/metal/MetalArrayPrinting.h"
#include "portable-core/logging/CLogMessage.h"
#include "portable-core/logging/SafeNewChecked.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalFrameDevice, const CMetalLibraryPtr&, const CCoreVideoAdapterIDPtr&> sConstructor1;
const TRegisteredConstructor<CMetalFrameDevice, CMetalLibraryPtr&, CCoreVideoAdapterIDPtr&> sConstructor2;
const TRegisteredDynCast<CMetalFrameDevice> sDynCast;

constexpr int64_t kRetireIntervalNs = 1000000;
constexpr int kLogError = 5;
const char kConstructorOrigin[] =
    "CMetalFrameDevice::CMetalFrameDevice(const CMetalLibraryPtr &, const CCoreVideoAdapterIDPtr &)";
const char kDefaultQueueName[] = "<CmdQ>";
const char kTargetRendererName[] = "@RV";

// Runs while the base class is being initialised, before adapterID exists, so it works on the
// constructor's argument. A null adapter gives a null logger.
CRelayLoggerPtr LoggerOf(const CCoreVideoAdapterIDPtr& adapter)
{
    return adapter ? adapter->GetLogger() : CRelayLoggerPtr();
}

}  // namespace

// The device comes first because the shader library is loaded through it. When either step throws,
// the destructor does not run; the members built so far release themselves.
CMetalFrameDevice::CMetalFrameDevice(const CMetalLibraryPtr& metalLibrary, const CCoreVideoAdapterIDPtr& adapter)
    : CAbstractFrameDevice(LoggerOf(adapter), kRetireIntervalNs), adapterID(adapter), library(metalLibrary)
{
    // A null library leaves device empty and so ends in the same throw as an adapter without a
    // Metal device.
    if (library)
        device = MTLDeviceEncap(library->FindDeviceForAdapterID(CCountedPtr<CAbstractAdapterID>(adapterID), false));
    if (!device) {
        {
            // The library may be null on this path, hence the test before asking it for a logger.
            // The later message needs none, as a null library has already thrown by then.
            CLogMessage message(library ? library->GetLogger() : CRelayLoggerPtr(), kLogError, kConstructorOrigin);
            message.Text().Append("Cannot find Metal device for adapterID ");
            PrintCoreVideoAdapterIDPtr(message.Text(), adapterID);
        }
        NoxThrowResult(kNoxResultUnexpected);
    }
    std::shared_ptr<NSError> error;
    // The bundle is looked up from a class instead of being taken as the main bundle, so the
    // shaders are sought in the bundle that class belongs to.
    shaderLibrary = TAOEncap<std::shared_ptr<MTLLibrary>>(
        device.get()->newDefaultLibraryWithBundle(NSBundle::bundleForClass(LocalMetalIDClass()), &error));
    if (!shaderLibrary) {
        {
            CLogMessage message(library->GetLogger(), kLogError, kConstructorOrigin);
            message.Text().AppendFormat(
                64, "Cannot load Metal library, error %ld : ", static_cast<long>(error ? error->code() : 0));
            char description[1024];
            // The conversion fails when the text has characters outside ASCII or does not fit in
            // 1024 bytes with its terminator. The buffer is then not used and a null pointer is
            // passed on. Testing error first keeps a missing error object from being dereferenced.
            const bool ascii = error && NSStringGetCString(NSStringFromUTF8(error->localizedDescription()), description,
                                                           sizeof(description), NSASCIIStringEncoding);
            const char* text = ascii ? description : nullptr;
            message.Text().AppendCString(text);
        }
        NoxThrowResult(kNoxResultGenericFailure);
    }
}

// Releases in the reverse order of acquisition: the shader library before the device that made it,
// and both before the library and adapter they were found through. All four are gone when the base
// class destructor runs.
CMetalFrameDevice::~CMetalFrameDevice()
{
    shaderLibrary = {};
    device = {};
    library.reset();
    adapterID.reset();
}

CAbstractFrameType CMetalFrameDevice::GetType()
{
    return kFrameTypeMetal;
}

CCountedPtr<CAbstractAdapterID> CMetalFrameDevice::GetAdapterID()
{
    return CCountedPtr<CAbstractAdapterID>(adapterID);
}

// CMetalFrame's constructor reports failure by throwing; here that becomes a code, so the caller
// sees null instead of an exception. The surface is null because a bare description brings none.
// The frame receives a counted pointer made from this, so the device must itself be managed by
// counted pointers.
CAbstractFramePtr CMetalFrameDevice::MakeFrame(const CAbstractFrameSpec& spec)
{
    CCountedPtr<CMetalFrame> frame;
    const int32_t code =
        NoxCheckSafeNew(GetLogger(),
                        SafeNewLocal(frame, CMetalFrameDevicePtr(this), spec, static_cast<IOSurfaceRef>(nullptr),
                                     CAbstractFrameLockedPtr()),
                        "SafeNew(this, spec)", 536,
                        "virtual CAbstractFramePtr CMetalFrameDevice::MakeFrame(const CAbstractFrameSpec &)");
    return code == 0 ? CAbstractFramePtr(frame) : nullptr;
}

// Only the store is passed on: the frame takes its description and its device from there, and this
// object supplies just the logger.
CAbstractFramePtr CMetalFrameDevice::MakeFrameForStore(const CAbstractFrameStorePtr& store)
{
    CCountedPtr<CMetalFrame> frame;
    const int32_t code = NoxCheckSafeNew(
        GetLogger(), SafeNewLocal(frame, store), "SafeNew(store)", 541,
        "virtual CAbstractFramePtr CMetalFrameDevice::MakeFrameForStore(const CAbstractFrameStorePtr &)");
    return code == 0 ? CAbstractFramePtr(frame) : nullptr;
}

bool CMetalFrameDevice::IsSpecCompatible(const CAbstractFrameSpec& spec)
{
    return IsSpecCompatibleWith(spec, false);
}

// Checks type, then subtype, then adapter, and stops at the first mismatch. For example, Metal
// with subtype MetalCoreVideo is refused when acceptCoreVideo is false, and goes on to the adapter
// check when it is true.
bool CMetalFrameDevice::IsSpecCompatibleWith(const CAbstractFrameSpec& spec, bool acceptCoreVideo)
{
    const CAbstractFrameType type = spec.GetType();
    if (type != kFrameTypeMetal && type != kFrameTypeAny)
        return false;
    const CAbstractFrameSubtype subtype = spec.GetSubtype();
    const bool accepted = subtype == kFrameSubtypeAny || subtype == kFrameSubtypeDefault ||
                          subtype == kFrameSubtypeMetalIOSurface || subtype == kFrameSubtypeMetalShared ||
                          (acceptCoreVideo && subtype == kFrameSubtypeMetalCoreVideo);
    if (!accepted)
        return false;
    // A description that names no adapter fits whichever device is asked.
    if (!spec.GetAdapterID())
        return true;
    // The device's own adapter (never the multiplex one) needs no cast.
    if (spec.GetAdapterID().get() == static_cast<CAbstractAdapterID*>(adapterID.get()))
        return true;
    // A different adapter object can still stand for the same GPU, so identity of pointers is not
    // enough and IsSameAdapter decides. Adapters of another kind, and the multiplex one, never
    // match.
    const CCoreVideoAdapterIDPtr coreVideo = spec.GetAdapterID().DynamicCast<CCoreVideoAdapterID>();
    if (!coreVideo || coreVideo->IsMultiplex())
        return false;
    return coreVideo->IsSameAdapter(adapterID.get());
}

CAbstractFrameDeviceModulePtr CMetalFrameDevice::AttemptToMakeNewModule(const CAbstractFrameDeviceModuleParsPtr& pars,
                                                                        unsigned)
{
    if (!pars)
        return nullptr;
    CMetalFrameDevice* self = this;
    // The high half selects the class and the low half is left for the module to read.
    // MakeModuleKey(2, 80) gives 0x0000000200000050; shifted right by 32 that is 2, a render
    // pipeline, whose constructor then takes 80 as its colour format. A new module kind needs a
    // constant in the header and a case here.
    switch (pars->GetKey() >> 32) {
    case kModuleCommandQueue: {
        CCountedPtr<CMetalCommandQueue> module;
        return SafeNew(module, self, pars) == 0 ? CAbstractFrameDeviceModulePtr(module) : nullptr;
    }
    case kModuleRenderPipeline: {
        CCountedPtr<CMetalRenderPipeline> module;
        return SafeNew(module, self, pars) == 0 ? CAbstractFrameDeviceModulePtr(module) : nullptr;
    }
    case kModuleComputePipeline: {
        CCountedPtr<CMetalComputePipeline> module;
        return SafeNew(module, self, pars) == 0 ? CAbstractFrameDeviceModulePtr(module) : nullptr;
    }
    case kModuleSampler: {
        CCountedPtr<CMetalSamplerModule> module;
        return SafeNew(module, self, pars) == 0 ? CAbstractFrameDeviceModulePtr(module) : nullptr;
    }
    case kModuleTargetRenderer: {
        CCountedPtr<CMetalTargetRenderer> module;
        return SafeNew(module, self, pars) == 0 ? CAbstractFrameDeviceModulePtr(module) : nullptr;
    }
    default:
        return nullptr;
    }
}

// Name and key together identify a module, so two requests share one only if both agree. Null can
// mean that the parameters could not be allocated or that the module could not be built.
CAbstractFrameDeviceModulePtr CMetalFrameDevice::FindModule(const char* name, uint64_t key, unsigned flags)
{
    CCountedPtr<CAbstractFrameDeviceModulePars> pars;
    if (SafeNewLocal(pars, name, key) != 0)
        return nullptr;
    return GetModule(pars, flags);
}

// The value becomes the low half of the key, so queues of the same name but different values are
// separate modules.
CCountedPtr<CMetalCommandQueue> CMetalFrameDevice::GetCommandQueue(const char* name, uint32_t value, unsigned flags)
{
    return FindModule(name ? name : kDefaultQueueName, MakeModuleKey(kModuleCommandQueue, value), flags)
        .DynamicCast<CMetalCommandQueue>();
}

CCountedPtr<CMetalRenderPipeline> CMetalFrameDevice::GetRenderPipeline(const char* vertexName, const char* fragmentName,
                                                                       MTLPixelFormat colorFormat, unsigned flags)
{
    // CMetalRenderPipeline splits this name at the first bar, so the vertex function's name must
    // not contain one. The colour format goes into the key because a Metal pipeline state is tied
    // to its attachment's pixel format: the same two functions need one pipeline per format.
    CLogText name;
    name.AppendCString(vertexName);
    name.Append("|");
    name.AppendCString(fragmentName);
    return FindModule(name.GetText(), MakeModuleKey(kModuleRenderPipeline, static_cast<uint32_t>(colorFormat)), flags)
        .DynamicCast<CMetalRenderPipeline>();
}

CCountedPtr<CMetalComputePipeline> CMetalFrameDevice::GetComputePipeline(const char* name, unsigned flags)
{
    if (!name)
        NoxThrowResult(kNoxResultGenericFailure);
    // The low half is zero, so the name alone tells compute pipelines apart; samplers work the
    // same way.
    return FindModule(name, MakeModuleKey(kModuleComputePipeline, 0), flags).DynamicCast<CMetalComputePipeline>();
}

CCountedPtr<CMetalSamplerModule> CMetalFrameDevice::GetSamplerModule(const char* name, unsigned flags)
{
    if (!name)
        NoxThrowResult(kNoxResultGenericFailure);
    return FindModule(name, MakeModuleKey(kModuleSampler, 0), flags).DynamicCast<CMetalSamplerModule>();
}

CCountedPtr<CMetalTargetRenderer> CMetalFrameDevice::GetTargetRenderer(unsigned flags)
{
    // Every request uses the same name and key, so the exclusive flag is added whatever the caller
    // passed. Without it two holders could be given the same renderer at once.
    return FindModule(kTargetRendererName, MakeModuleKey(kModuleTargetRenderer, 0), flags | kModuleExclusive)
        .DynamicCast<CMetalTargetRenderer>();
}
