/*
 * Loads the CUDA, CoreVideo and Metal libraries into one loader set and derives from them the list
 * of GPU adapters. The constructor drives this in order: each library is found or loaded, the
 * hooks run, and UpdateAdapterIDSet then looks the libraries up in the set, makes candidate
 * adapters from them and merges these with the previous list. The list is built aside and
 * installed whole at the end. References are counted by the singleton storage, so a use taken
 * there and a reference to the object are the same thing.
 */
#include "portable-core/frames/interop/UInteropStatics.h"

#include <atomic>
#include <cstring>

#include "platform/cuda/cuda.h"
#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/corevideo/CCoreVideoAdapterID.h"
#include "portable-core/frames/corevideo/CCoreVideoLibrary.h"
#include "portable-core/frames/cuda/CCudaAdapterID.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"
#include "portable-core/frames/interop/CInteropLibraryLoaderSet.h"
#include "portable-core/frames/interop/InteropStaticsHooks.h"
#include "portable-core/frames/interop/testing/InteropTesting.h"
#include "portable-core/frames/metal/CMetalLibrary.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/CrossModuleDynCast.h"
#include "portable-core/objects/SafeNew.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<UInteropStatics, const CRelayLoggerPtr&> sConstructor;
const TRegisteredDynCast<UInteropStatics> sDynCast;
const TRegisteredDynCast<UAbstractStatics> sBaseDynCast;
// The adapter IDs as this file builds them.
const TRegisteredConstructor<CCoreVideoAdapterID, const CAbstractGPUManufacturer&, const char*,
                             const CCountedPtr<CCoreVideoLibrary>&, unsigned long long, const CRelayLoggerPtr&>
    sCoreVideoAdapterConstructor;
const TRegisteredConstructor<CCudaAdapterID, const CAbstractGPUManufacturer&, const char*, const CCudaLibraryPtr&, int,
                             const CRelayLoggerPtr&>
    sCudaAdapterConstructor;
const TRegisteredConstructor<CAbstractAdapterIDSet> sAdapterSetConstructor;

constexpr const char* kConstructOrigin = "UInteropStatics::UInteropStatics(const CRelayLoggerPtr &)";
constexpr const char* kDestroyOrigin = "virtual UInteropStatics::~UInteropStatics()";
constexpr const char* kUpdateOrigin = "virtual void UInteropStatics::UpdateAdapterIDSet()";

// Goes up only once the base class is built, so a construction that fails in MakeLoaderSet is not
// counted.
std::atomic<int> gConstructions{0};
std::atomic<bool> gFailNextConstruction{false};

// Left undefined on purpose of use: FindOrLoadLibrary compiles only for a library class that has a
// specialization here giving the origin text of its log lines.
template <class LIBRARY>
struct LibraryOrigin;
template <>
struct LibraryOrigin<CCudaLibrary> {
    static constexpr const char* kText =
        "bool UInteropStatics::FindOrLoadLibrary(const CAbstractFrameType &, const CAbstractFrameSubtype &, const "
        "char *, bool) [LIBRARY = CCudaLibrary]";
};
template <>
struct LibraryOrigin<CCoreVideoLibrary> {
    static constexpr const char* kText =
        "bool UInteropStatics::FindOrLoadLibrary(const CAbstractFrameType &, const CAbstractFrameSubtype &, const "
        "char *, bool) [LIBRARY = CCoreVideoLibrary]";
};
template <>
struct LibraryOrigin<CMetalLibrary> {
    static constexpr const char* kText =
        "bool UInteropStatics::FindOrLoadLibrary(const CAbstractFrameType &, const CAbstractFrameSubtype &, const "
        "char *, bool) [LIBRARY = CMetalLibrary]";
};

constexpr const char kMultiplexName[] = "Apple GPU Multiplex";
constexpr const char kUnknownCudaName[] = "Unknown Cuda GPU";

CAbstractLibraryLoaderSetPtr MakeLoaderSet(const CRelayLoggerPtr& logger)
{
    // The exchange clears the flag as it reads it, so one request fails one construction. This
    // runs while the base class is being initialized, outside the constructor's try block, so the
    // throw leaves the constructor and no object comes to exist.
    if (gFailNextConstruction.exchange(false))
        NoxThrowResult(kNoxResultGenericFailure);
    return CAbstractLibraryLoaderSetPtr(new CInteropLibraryLoaderSet(logger));
}

// The result code of SafeNew is not passed on: an adapter that is still null is returned as null,
// and MergeAdapterID adds nothing for it.
CCountedPtr<CAbstractAdapterID> MakeCoreVideoAdapter(CAbstractGPUManufacturer manufacturerValue, const char* name,
                                                     const CCoreVideoLibraryPtr& library, uint64_t registryID,
                                                     const CRelayLoggerPtr& logger)
{
    const CAbstractGPUManufacturer manufacturer = manufacturerValue;
    CCountedPtr<CCoreVideoAdapterID> adapter;
    SafeNew(adapter, manufacturer, static_cast<const char*>(name), library,
            static_cast<unsigned long long>(registryID), logger);
    return adapter;
}

// The device's name, or empty when the driver cannot tell.
void ReadCudaName(const CCudaLibraryPtr& library, int ordinal, char (&name)[1024])
{
    // The buffer is cleared whole and the driver is told of 1023 of its 1024 bytes, so the last
    // byte stays zero and the name is terminated at any length.
    std::memset(name, 0, sizeof name);
    const auto getName = library->Get<PFN_cuDeviceGetName>(kCuda_cuDeviceGetName);
    // Emptying the first byte discards whatever a failed call may have written; UpdateAdapterIDSet
    // takes an empty name as unknown.
    if (!getName || getName(name, 1023, static_cast<CUdevice>(ordinal)) != CUDA_SUCCESS)
        name[0] = 0;
}

}  // namespace

void InteropTesting::FailNextStaticsConstruction()
{
    gFailNextConstruction.store(true);
}

UInteropStatics::UInteropStatics(const CRelayLoggerPtr& logger) : UAbstractStatics(logger, MakeLoaderSet(logger))
{
    // fetch_add gives the count before this construction, so the first one logs 1. Relaxed order
    // is enough, as no other data is published through the counter.
    const int count = gConstructions.fetch_add(1, std::memory_order_relaxed) + 1;
    RelayLoggerPrintf(logger, kConstructOrigin, 3, "Instantiating video library set and adapter ID set (times=%d).",
                      count);
    // The libraries must come before UpdateAdapterIDSet, which makes adapters only for those it
    // finds in the loader set. An exception ends the sequence where it stands but not the
    // construction: if a hook throws, for example, the adapter list is not built, yet the object
    // exists with the libraries loaded so far.
    try {
        if (FindOrLoadLibrary<CCudaLibrary>(kFrameTypeCuda, kFrameSubtypeDefault, "Cuda", true))
            RunCudaNodeRegistrationHook();
        FindOrLoadLibrary<CCoreVideoLibrary>(kFrameTypeCoreVideo, kFrameSubtypeDefault, "CoreVideo", false);
        FindOrLoadLibrary<CMetalLibrary>(kFrameTypeMetal, kFrameSubtypeDefault, "Metal", false);
        RunCoreVideoSpanModifierHook();
        UpdateAdapterIDSet();
    } catch (int hr) {
        RelayLoggerPrintf(logger, kConstructOrigin, 5, "Interop statics construction failed, hr=%x.",
                          static_cast<unsigned>(hr));
    } catch (...) {
        RelayLoggerPrintf(logger, kConstructOrigin, 5, "Interop statics construction failed.");
    }
}

UInteropStatics::~UInteropStatics()
{
    RelayLoggerPrintf(GetLogger(), kDestroyOrigin, 3, "Unreferencing video library set and adapter ID set.");
}

void UInteropStatics::AddRef()
{
    UInteropStaticsStorage::AddUse();
}

void UInteropStatics::Release()
{
    UInteropStaticsStorage::ReleaseUse();
}

template <class LIBRARY>
bool UInteropStatics::FindOrLoadLibrary(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype,
                                        const char* name, bool optional)
{
    const CAbstractLibraryLoaderSetPtr& set = GetLibrarySet();
    // A missing loader set and a library of another class both end as null here, and so take the
    // failure path below.
    const CCountedPtr<LIBRARY> library =
        set ? set->FindOrLoadLibrary(type, subtype).template DynamicCast<LIBRARY>() : nullptr;
    if (library) {
        RelayLoggerPrintf(GetLogger(), LibraryOrigin<LIBRARY>::kText, 3, "Successfully loaded %s library.", name);
        set->AddLibrary(CAbstractFrameLibraryPtr(library));
        return true;
    }
    // A missing optional library is logged at level 4, a missing required one at level 5; neither
    // stops the construction.
    RelayLoggerPrintf(GetLogger(), LibraryOrigin<LIBRARY>::kText, optional ? 4 : 5,
                      "%s library failed to load, maybe it is not installed.", name);
    return false;
}

// Each adapter goes into the new set either as the candidate or as the equal object from the old
// set. With an old set of A and candidates A' (the same adapter as A) and B, the first call adds A
// and returns false, the second adds B and returns true. The true results are what tells
// UpdateAdapterIDSet that there is something new.
bool UInteropStatics::MergeAdapterID(const CCountedPtr<CAbstractAdapterIDSet>& newSet,
                                     const CCountedPtr<CAbstractAdapterIDSet>& oldSet,
                                     const CCountedPtr<CAbstractAdapterID>& candidate, bool checkNewSet)
{
    if (!candidate)
        return false;
    if (checkNewSet) {
        // The sets are walked by index until GetAdapterID gives null, which marks the end.
        for (int i = 0;; ++i) {
            const CCountedPtr<CAbstractAdapterID> present = newSet->GetAdapterID(i);
            if (!present)
                break;
            if (present->IsSameAdapter(candidate.get()))
                return false;
        }
    }
    if (oldSet) {
        for (int i = 0;; ++i) {
            const CCountedPtr<CAbstractAdapterID> old = oldSet->GetAdapterID(i);
            if (!old)
                break;
            if (old->IsSameAdapter(candidate.get())) {
                // The old object is carried over rather than the candidate, so adapter references
                // handed out earlier still name the object in the current set.
                newSet->AddAdapterID(old);
                return false;
            }
        }
    }
    newSet->AddAdapterID(candidate);
    return true;
}

void UInteropStatics::UpdateAdapterIDSet()
{
    CCountedPtr<CAbstractAdapterIDSet> newSet;
    // Without a new set nothing has been touched yet, and the current list stays in force.
    if (SafeNew(newSet) != 0 || !newSet)
        return;
    const CCountedPtr<CAbstractAdapterIDSet> oldSet = GetAdapterIDSet();
    const CAbstractLibraryLoaderSetPtr& libraries = GetLibrarySet();
    const CRelayLoggerPtr& logger = GetLogger();
    const CCudaLibraryPtr cuda =
        libraries->FindLibraryForType(kFrameTypeCuda, kFrameSubtypeDefault).DynamicCast<CCudaLibrary>();
    const CCoreVideoLibraryPtr coreVideo =
        libraries->FindLibraryForType(kFrameTypeCoreVideo, kFrameSubtypeDefault).DynamicCast<CCoreVideoLibrary>();
    const CMetalLibraryPtr metal =
        libraries->FindLibraryForType(kFrameTypeMetal, kFrameSubtypeDefault).DynamicCast<CMetalLibrary>();

    bool changed = false;
    // Metal devices are listed inside this branch because their adapters are CoreVideo adapters
    // and need that library too. The multiplex adapter is merged before them, which gives it index
    // 0.
    if (coreVideo) {
        changed |= MergeAdapterID(newSet, oldSet,
                                  MakeCoreVideoAdapter(kGPUManufacturerApple, kMultiplexName, coreVideo,
                                                       CCoreVideoAdapterID::kMultiplexRegistryID, logger),
                                  false);
        if (metal) {
            TBarebonesLazyArray<CMetalDeviceEntry> devices;
            const AFResult hr = metal->GetDevices(devices);
            // The result is read as signed, so a negative value is an error. It costs only the
            // per-device adapters; the multiplex adapter merged above and the CUDA devices below
            // are still listed.
            if (static_cast<int32_t>(hr) < 0) {
                RelayLoggerPrintf(logger, kUpdateOrigin, 5, "Error %d retrieving GPU list from Metal.",
                                  static_cast<int32_t>(hr));
            } else {
                for (int32_t i = 0; i < devices.GetCount(); ++i) {
                    const CMetalDeviceEntry& entry = devices[i];
                    // The |= operator calls MergeAdapterID whatever changed already holds. A
                    // short-circuiting || would stop filling the new set after the first new
                    // adapter.
                    changed |= MergeAdapterID(newSet, oldSet,
                                              MakeCoreVideoAdapter(entry.manufacturer, entry.name.GetText(), coreVideo,
                                                                   entry.registryID, logger),
                                              false);
                }
            }
            devices.Free();
        }
    }
    if (cuda) {
        const int count = cuda->GetDeviceCount();
        for (int ordinal = 0; ordinal < count; ++ordinal) {
            if (!cuda->IsDeviceCapable(ordinal)) {
                RelayLoggerPrintf(logger, kUpdateOrigin, 4, "Cuda device %d not capable (card or driver too old.)",
                                  ordinal);
                continue;
            }
            char name[1024];
            ReadCudaName(cuda, ordinal, name);
            const char* useName = name[0] ? name : kUnknownCudaName;
            // A name that could be read decides the manufacturer, with NVIDIA passed as the
            // fallback; without a name NVIDIA is taken directly.
            const CAbstractGPUManufacturer manufacturer =
                name[0] ? GetGPUManufacturerFromName(name, kGPUManufacturerNVIDIA) : kGPUManufacturerNVIDIA;
            CCountedPtr<CCudaAdapterID> adapter;
            const int ordinalValue = ordinal;
            // A failure here drops this ordinal only, and the loop goes on to the next device.
            if (SafeNew(adapter, manufacturer, static_cast<const char*>(useName), cuda, int(ordinalValue), logger) != 0)
                continue;
            // The new set is searched as well, so if two ordinals compare as the same adapter only
            // the first is listed.
            changed |= MergeAdapterID(newSet, oldSet, CCountedPtr<CAbstractAdapterID>(adapter), true);
        }
    }

    // The test of oldSet matters on the first call: with no adapters found, changed is false, but
    // the empty set is still installed so that there is a set from then on.
    if (!changed && oldSet)
        return;
    SetAdapterIDSet(newSet);
    CLogText line;
    line.Append("Adapter ID list changed:");
    for (int i = 0;; ++i) {
        const CCountedPtr<CAbstractAdapterID> adapter = newSet->GetAdapterID(i);
        if (!adapter)
            break;
        line.AppendFormat(16, " %d:", i);
        adapter->Print(line);
    }
    RelayLoggerText(logger, kUpdateOrigin, 3, line);
}

CCountedPtr<UInteropStatics> UInteropStatics::GetInstance(const CRelayLoggerPtr& logger)
{
    // The use added is the caller's reference: the statics' AddRef is that
    // very use.
    if (UInteropStaticsStorage::AddUse() != kSingletonEmpty)
        return UInteropStaticsPtr::Adopt(UInteropStaticsStorage::GetBlock()->GetObject());
    // An empty answer from AddUse leaves this caller holding the construction lock. It is given
    // back first because GetOrCreate goes through the storage's own construction steps; the logger
    // matters only if the statics are built there.
    UInteropStaticsStorage::AbandonConstruction();
    return UInteropStaticsStorage::GetOrCreate(logger);
}

int UInteropStatics::GetConstructionCount()
{
    return gConstructions.load(std::memory_order_relaxed);
}
