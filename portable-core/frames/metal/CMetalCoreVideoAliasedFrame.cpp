/*
 * Presents a CoreVideo frame as a Metal frame by pairing ready-made Metal textures with the
 * CoreVideo textures that own them. The constructors differ in whether a device or a store goes to
 * the base class, and each then copies the CoreVideo textures. CPU access goes through the
 * aliasing parent: DoMap parks a mapped lock on it in mParentMapLock, and DoUnmap or the
 * destructor gives that lock up.
 */
#include "portable-core/frames/metal/CMetalCoreVideoAliasedFrame.h"

#include <utility>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/FrameAliasAndMapLocks.h"
#include "portable-core/frames/metal/CMetalCoreVideoAliasingDevice.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CMetalCoreVideoAliasedFrame, const CAbstractFrameLockedPtr&,
                             const CMetalCoreVideoAliasingPars&, const CAbstractFrameStorePtr&>
    sConstructorPooled;
const TRegisteredConstructor<CMetalCoreVideoAliasedFrame, CMetalCoreVideoAliasingDevice*,
                             const CAbstractFrameLockedPtr&, const CMetalCoreVideoAliasingPars&>
    sConstructorPlain;
const TRegisteredConstructor<CMetalCoreVideoAliasedFrame, const CCountedPtr<CMetalCoreVideoAliasingDevice>&,
                             const CAbstractFrameLockedPtr&, const CMetalCoreVideoAliasingPars&>
    sConstructorCounted;
const TRegisteredDynCast<CMetalCoreVideoAliasedFrame> sDynCast;

}  // namespace

CMetalCoreVideoAliasedFrame::CMetalCoreVideoAliasedFrame(const CCountedPtr<CMetalCoreVideoAliasingDevice>& device,
                                                         const CAbstractFrameLockedPtr& aliasingParent,
                                                         const CMetalCoreVideoAliasingPars& pars)
    : CMetalFrame(CMetalFrameDevicePtr(device), pars.spec, pars.textures, aliasingParent)
{
    CopyCoreVideoTextures(pars);
}

CMetalCoreVideoAliasedFrame::CMetalCoreVideoAliasedFrame(CMetalCoreVideoAliasingDevice* device,
                                                         const CAbstractFrameLockedPtr& aliasingParent,
                                                         const CMetalCoreVideoAliasingPars& pars)
    : CMetalFrame(CMetalFrameDevicePtr(device), pars.spec, pars.textures, aliasingParent)
{
    CopyCoreVideoTextures(pars);
}

// Only the store reaches the base class here and pars.spec is not read, so the two descriptions
// have to agree beforehand; MakeAliasedFrame compares them before it constructs a pooled frame.
CMetalCoreVideoAliasedFrame::CMetalCoreVideoAliasedFrame(const CAbstractFrameLockedPtr& aliasingParent,
                                                         const CMetalCoreVideoAliasingPars& pars,
                                                         const CAbstractFrameStorePtr& store)
    : CMetalFrame(store, pars.textures, aliasingParent)
{
    CopyCoreVideoTextures(pars);
}

CMetalCoreVideoAliasedFrame::~CMetalCoreVideoAliasedFrame()
{
    // The map hold goes first, while the textures and the base class are still intact. The base
    // destructor frees the Metal textures after this body has run.
    mParentMapLock = CAbstractFrameMappedLock();
    coreVideoTextures.Free();
}

AFResult CMetalCoreVideoAliasedFrame::DoMap(CImageBufferSpec& buffer, const CAbstractFrameMapMode& mode)
{
    // The request's copy of the parent lock takes an alias hold of its own.
    CAbstractFrameMapRequest request{GetAliasingParent(), mode, CImageBufferSpec()};
    CAbstractFrameMappedLock lock;
    // Preset to a failure, so a lock refused without a code of its own still returns an error.
    int32_t code = kNoxResultGenericFailure;
    LockFrameForMapping(lock, true, &code, request, true, 0);
    if (!lock)
        return code;
    // The lock is taken into a local and moved here only once it is held, which is why a refused
    // map leaves an earlier hold and the caller's buffer untouched.
    mParentMapLock = std::move(lock);
    buffer = request.mBuffer;
    return 0;
}

AFResult CMetalCoreVideoAliasedFrame::DoUnmap()
{
    // Assigning an empty lock releases whatever was held, so a second call finds nothing to drop
    // and still returns 0.
    mParentMapLock = CAbstractFrameMappedLock();
    return 0;
}

void CMetalCoreVideoAliasedFrame::CopyCoreVideoTextures(const CMetalCoreVideoAliasingPars& pars)
{
    // A throw here leaves a constructor, so this class's destructor does not run; the base class
    // and the members already built are destroyed on the way out.
    NoxThrowIfFailed(coreVideoTextures.Reallocate(pars.coreVideoTextures.GetItems(), pars.coreVideoTextures.GetCount(),
                                                  pars.coreVideoTextures.GetCount()));
}
