#include "portable-core/frames/metal/CMetalCoreVideoAliasedFrame.h"

#include "portable-core/base/NoxResult.h"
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

CMetalCoreVideoAliasedFrame::CMetalCoreVideoAliasedFrame(const CAbstractFrameLockedPtr& aliasingParent,
                                                         const CMetalCoreVideoAliasingPars& pars,
                                                         const CAbstractFrameStorePtr& store)
    : CMetalFrame(store, pars.textures, aliasingParent)
{
    CopyCoreVideoTextures(pars);
}

CMetalCoreVideoAliasedFrame::~CMetalCoreVideoAliasedFrame()
{
    coreVideoTextures.Free();
}

void CMetalCoreVideoAliasedFrame::CopyCoreVideoTextures(const CMetalCoreVideoAliasingPars& pars)
{
    NoxThrowIfFailed(coreVideoTextures.Realloc(pars.coreVideoTextures.GetItems(), pars.coreVideoTextures.GetCount(),
                                               pars.coreVideoTextures.GetCount()));
}
