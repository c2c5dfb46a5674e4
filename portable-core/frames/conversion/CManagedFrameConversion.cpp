#include "portable-core/frames/conversion/CManagedFrameConversion.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"

namespace {

constexpr const char* kChangeOrigin = "void CManagedFrameConversion::ChangeDestFrameStore(const "
                                      "CManagedFrameConversion::FrameStoreType &, const CAbstractFrameStorePtr &)";

} // namespace

CManagedFrameConversion::CManagedFrameConversion(const UAbstractHubPtr& hub, const CAbstractFrameSpec& destSpec,
                                                 const FrameStoreType& type, const CAbstractFrameAliasMode& sourceMode,
                                                 const CAbstractFrameOpMode& operation,
                                                 const CAbstractFrameStorePtr& store,
                                                 const CAbstractFrameConverterPtr& converter,
                                                 const CImageConversionOptions& options)
    : CManagedFrameConversion(hub, CAbstractFrameConversionSource(sourceMode, CAbstractFrameSpec(), nullptr), destSpec,
                              type, operation, store, converter, options)
{
}

CManagedFrameConversion::CManagedFrameConversion(const UAbstractHubPtr& hub,
                                                 const CAbstractFrameConversionSource& source,
                                                 const CAbstractFrameSpec& destSpec, const FrameStoreType& type,
                                                 const CAbstractFrameOpMode& operation,
                                                 const CAbstractFrameStorePtr& store,
                                                 const CAbstractFrameConverterPtr& converter,
                                                 const CImageConversionOptions& options)
    : CAbstractFrameConversion(source, CAbstractFrameConversionDest(operation, destSpec, nullptr), options),
      mHub(hub)
{
    SetConverter(converter);
    ChangeDestFrameStore(type, store);
}

CManagedFrameConversion::CManagedFrameConversion(const UAbstractHubPtr& hub, const CAbstractFrameConversionDest& dest,
                                                 const FrameStoreType& type, const CAbstractFrameAliasMode& sourceMode,
                                                 const CAbstractFrameConverterPtr& converter,
                                                 const CImageConversionOptions& options)
    : CAbstractFrameConversion(CAbstractFrameConversionSource(sourceMode, CAbstractFrameSpec(), nullptr), dest, options),
      mHub(hub)
{
    SetConverter(converter);
    const CAbstractFrameStorePtr store = dest.mStore;
    ChangeDestFrameStore(type, store);
}

CManagedFrameConversion::CManagedFrameConversion(const UAbstractHubPtr& hub, const CAbstractFrameConversion& conversion,
                                                 const CAbstractFrameConverterPtr& converter)
    : CAbstractFrameConversion(conversion), mHub(hub), mStoreType(kStoreGiven)
{
    SetConverter(converter);
}

void CManagedFrameConversion::SetConverter(const CAbstractFrameConverterPtr& converter)
{
    const CAbstractFrameConverterPtr& chosen = converter ? converter : (mHub ? mHub->GetConverter() : converter);
    if (chosen.get() != mConverter.get())
        mConverter = chosen;
}

void CManagedFrameConversion::ChangeDestFrameStore(const FrameStoreType& type, const CAbstractFrameStorePtr& store)
{
    const FrameStoreType t = type != kStoreNotChosen ? type : mStoreType;
    const bool given = type != kStoreNotChosen;
    CAbstractFrameStorePtr& destStore = GetDest().mStore;
    const CAbstractFrameSpec& destSpec = GetDest().mSpec;
    const CRelayLoggerPtr logger = mConverter ? mConverter->GetLogger() : nullptr;
    const bool needsNew = given || !destStore || !destStore->GetSpec().IsEqual(destSpec);

    if (t == kStoreTemporary || t == kStoreOwn) {
        if (destSpec.IsEqual(CAbstractFrameSpec())) {
            destStore = nullptr;
        } else if (needsNew) {
            if (t == kStoreTemporary) {
                const CAbstractFrameStorePtr* shared = mConverter ? mConverter->GetFrameStore(destSpec, nullptr) : nullptr;
                if (shared && *shared) {
                    destStore = *shared;
                } else {
                    RelayLoggerPrintf(logger, kChangeOrigin, 5, "Cannot obtain temp frame store!");
                    destStore = nullptr;
                }
            } else {
                CAbstractFrameStorePtr own;
                const CAbstractFrameDeviceSetPtr deviceSet = mConverter ? mConverter->GetDeviceSet() : nullptr;
                const int32_t hr = SafeNew(own, destSpec, deviceSet, "CManagedFrameConversion store");
                if (hr != 0) {
                    RelayLoggerPrintf(logger, kChangeOrigin, 5, "Cannot create own frame store, error %d (%s).", hr,
                                      NoxGetResultName(hr));
                    destStore = nullptr;
                } else {
                    destStore = own;
                }
            }
        }
    } else if (t == kStoreGiven) {
        if (given)
            destStore = store;
    } else {
        return;
    }
    if (given)
        mStoreType = type;
}

void CManagedFrameConversion::UpdateDest(const CAbstractFrameSpec& spec, const FrameStoreType& type,
                                         const CAbstractFrameAliasMode& sourceMode,
                                         const CAbstractFrameOpMode& operation, const CAbstractFrameStorePtr& store,
                                         const CAbstractFrameConverterPtr& converter)
{
    const bool specChanged = !spec.IsEqual(GetDest().mSpec);
    if (specChanged)
        GetDest().mSpec = spec;
    if (converter)
        SetConverter(converter);
    if (specChanged ||
        (type != kStoreNotChosen && (type != mStoreType || (type == kStoreGiven && store.get() != GetDest().mStore.get()))))
        ChangeDestFrameStore(type, store);
    if (sourceMode != kFrameAliasModeNone)
        GetSource().mAliasMode = sourceMode;
    if (operation != kFrameOpModeNone)
        GetDest().mOperation = operation;
}

void CManagedFrameConversion::UpdateDest(const CAbstractFrameConversionDest& dest,
                                         const CAbstractFrameAliasMode& sourceMode,
                                         const CAbstractFrameConverterPtr& converter)
{
    const CAbstractFrameConversionDest copy = dest;
    UpdateDest(copy.mSpec, copy.mStore ? kStoreGiven : kStoreNotChosen, sourceMode, copy.mOperation, copy.mStore,
               converter);
}

void CManagedFrameConversion::Assign(const CManagedFrameConversion& other, const CAbstractFrameConverterPtr& converter)
{
    static_cast<CAbstractFrameConversion&>(*this) = static_cast<const CAbstractFrameConversion&>(other);
    mStoreType = kStoreGiven;
    SetConverter(converter);
}
