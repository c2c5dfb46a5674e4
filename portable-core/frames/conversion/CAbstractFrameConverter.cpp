#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/InitRecursiveMutex.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"

namespace {

CAbstractFrameDeviceSetPtr ChildDeviceSet(const CAbstractFrameConverterPtr& parent,
                                          const CAbstractFrameDeviceSetPtr& deviceSet, bool delegate)
{
    if (!parent)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    if (!deviceSet)
        return CAbstractFrameDeviceSetPtr(
            new CAbstractFrameDeviceSet(parent->GetDeviceSet(), delegate, parent->GetLogger()));
    if (deviceSet->GetParentSet().get() != parent->GetDeviceSet().get())
        NoxThrowIfFailed(kAFResultDeviceSetMismatch);
    return deviceSet;
}

constexpr const char* kGetFrameStoreOrigin = "const CAbstractFrameStorePtr *CAbstractFrameConverter::GetFrameStore(const "
                                             "CAbstractFrameSpec &, const CAbstractFrameDevicePtr &)";

} // namespace

CAbstractFrameConverter::CAbstractFrameConverter(const CAbstractFrameDeviceSetPtr& deviceSet,
                                                 const CRelayLoggerPtr& logger)
    : mDeviceSet(deviceSet), mLogger(logger)
{
    InitRecursiveMutex(mProcessorMutex);
}

CAbstractFrameConverter::CAbstractFrameConverter(const CAbstractFrameConverterPtr& parent,
                                                 const CAbstractFrameDeviceSetPtr& deviceSet, bool delegate)
    : mDeviceSet(ChildDeviceSet(parent, deviceSet, delegate)), mLogger(parent->GetLogger()),
      mParentConverter(parent), mDelegateToParent(delegate)
{
    InitRecursiveMutex(mProcessorMutex);
}

CAbstractFrameConverter::~CAbstractFrameConverter()
{
    pthread_mutex_destroy(&mProcessorMutex);
    mParentConverter = nullptr;
    // The tree cache goes with the members; the store list is let go first
    // so that its stores die before the device set.
    mFrameStores.Replace(nullptr);
    mLogger = nullptr;
    mDeviceSet = nullptr;
}

AFResult CAbstractFrameConverter::LogConversionError(AFResult hr, const CRelayLoggerPtr& logger, const char* function,
                                                     const char* sourcePath, int line)
{
    if (hr >= 0 || !logger)
        return hr;
    const char* file = sourcePath ? sourcePath : "";
    if (const char* backslash = std::strrchr(file, '\\'))
        file = backslash + 1;
    else if (const char* slash = std::strrchr(file, '/'))
        file = slash + 1;
    RelayLoggerPrintf(logger, function, 5, "Error %08X during conversion (%s:%d).", static_cast<unsigned>(hr), file,
                      line);
    return hr;
}

const CAbstractFrameStorePtr* CAbstractFrameConverter::FindFrameStore(const CAbstractFrameSpec& spec,
                                                                      const CAbstractFrameDevice* device)
{
    // Nodes never change once pushed, so the walk holds only references.
    for (CAbstractConversionFrameStorePtr node = mFrameStores.Take(); node; node = node->mNext.Take()) {
        const CAbstractFrameStorePtr& store = node->mStore;
        if (store->GetSpec().IsEqual(spec) && (!device || store->GetDevice().get() == device))
            return &store;
    }
    return nullptr;
}

const CAbstractFrameStorePtr* CAbstractFrameConverter::AddFrameStore(const CAbstractFrameSpec& spec,
                                                                     const CAbstractFrameDevicePtr& device)
{
    CAbstractFrameStorePtr store;
    if (SafeNew(store, device, spec) != 0)
        return nullptr;
    CAbstractConversionFrameStorePtr node;
    if (SafeNewLocal(node, store) != 0)
        return nullptr;
    const CAbstractFrameStorePtr* answer = &node->mStore;
    for (;;) {
        CAbstractConversionFrameStorePtr first = mFrameStores.Take();
        node->mNext.Replace(first);
        if (mFrameStores.ReplaceIf(first.get(), node))
            return answer;
    }
}

const CAbstractFrameStorePtr* CAbstractFrameConverter::GetFrameStore(const CAbstractFrameSpec& spec,
                                                                     const CAbstractFrameDevicePtr& device)
{
    if (!spec.GetAdapterID()) {
        RelayLoggerPrintf(mLogger, kGetFrameStoreOrigin, 5, "Frame store spec had null adapter ID.");
        return nullptr;
    }
    CAbstractFrameDevicePtr chosen = device ? device : mDeviceSet->FindDeviceForSpec(spec, true);
    if (const CAbstractFrameStorePtr* found = FindFrameStore(spec, chosen.get()))
        return found;
    if (!chosen) {
        if (mParentConverter && mDelegateToParent) {
            chosen = mDeviceSet->GetDeviceForSpec(spec, false, true);
            if (!chosen)
                return mParentConverter->GetFrameStore(spec, device);
        } else {
            chosen = mDeviceSet->GetDeviceForSpec(spec, true, true);
            if (!chosen)
                return nullptr;
        }
    }
    return AddFrameStore(spec, chosen);
}

CAbstractFramePtr CAbstractFrameConverter::GetTempFrame(const CAbstractFrameSpec& spec)
{
    const CAbstractFrameStorePtr* store = GetFrameStore(spec, nullptr);
    if (!store || !*store)
        return nullptr;
    return (*store)->AcquireFrame(true);
}
