#pragma once

#include <pthread.h>

#include <cstdint>

#include "portable-core/frames/conversion/CAbstractConversionFrameStore.h"
#include "portable-core/frames/conversion/CAbstractConversionProcessor.h"
#include "portable-core/frames/conversion/CAbstractConversionTree.h"
#include "portable-core/frames/conversion/CPUConversionNodeRegistrations.h"
#include "portable-core/frames/core/AFResult.h"
#include "portable-core/frames/core/CAbstractFrameDeviceSet.h"
#include "portable-core/frames/core/CAbstractFrameStore.h"
#include "portable-core/logging/CRelayLogger.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/CHashRecordKeyTraits.h"
#include "portable-core/objects/TAtomicCountedPtr.h"
#include "portable-core/objects/TBarebonesHashTable.h"

// Converts one frame into another of any kind the frame library knows,
// through cached trees of conversion nodes and pooled frame stores. A child
// converter may delegate its searches and stores to its parent.
class CAbstractFrameConverter : public virtual CCountedObject {
public:
    // A root converter.
    CAbstractFrameConverter(const CAbstractFrameDeviceSetPtr& deviceSet, const CRelayLoggerPtr& logger);
    // A child converter. A null device set gets a new set whose parent is the
    // parent converter's; a device set whose parent set is not the parent
    // converter's throws 0x8BF50008.
    CAbstractFrameConverter(const CCountedPtr<CAbstractFrameConverter>& parent,
                            const CAbstractFrameDeviceSetPtr& deviceSet, bool delegate);
    ~CAbstractFrameConverter() override;
    CAbstractFrameConverter(const CAbstractFrameConverter&) = delete;
    CAbstractFrameConverter& operator=(const CAbstractFrameConverter&) = delete;

    // The store kept for the frame description (and the device, when given), made and
    // kept when there is none; valid for the converter's life. Null for a
    // spec without adapter ID, or when no device or store can be had.
    const CAbstractFrameStorePtr* GetFrameStore(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device);
    // A frame of the store GetFrameStore keeps for the frame description; null when none.
    CAbstractFramePtr GetTempFrame(const CAbstractFrameSpec& spec);

    // The cached tree of the conversion (searched with the depth budget and
    // cached when missing; a delegating child asks its parent); null when no
    // tree is found. A cached tree of another conversion under the same key
    // is a miss.
    CAbstractConversionTreePtr GetConversionTree(const CAbstractFrameConversion& conversion, int maxDepth,
                                                 const char* name);
    // Converts source into dest as the conversion asks, completing it from
    // the frames and stores. Either frame may be missing when its out pointer
    // is given; out pointers receive the frames used. Failures are logged and
    // answered.
    virtual AFResult Convert(const CAbstractFramePtr& source, const CAbstractFramePtr& dest,
                             const CAbstractFrameConversion& conversion, CAbstractFramePtr* outDest, const char* name,
                             CAbstractFramePtr* outSource);

    // The resource of the first idle processor that fits (kind 0: any kind),
    // here or up the parents; null when none.
    CCountedObjectPtr FindProcessorResource(int32_t kind, const CImageTraits& sourceTraits,
                                            const CImageTraits& destTraits);
    // Unlinks the first idle processor that fits and holds the resource (null:
    // any), here or up the parents; this converter becomes its owner.
    CAbstractConversionProcessorPtr TakeProcessor(int32_t kind, const CImageTraits& sourceTraits,
                                                  const CImageTraits& destTraits, const CCountedObjectPtr& resource);
    // Puts the processor back at the head of its owner's idle list.
    static void ReturnProcessor(const CAbstractConversionProcessorPtr& processor);

    // Logs a negative hr at level 5 as "Error %08X during conversion
    // (<file name>:<line>)." and answers it unchanged.
    static AFResult LogConversionError(AFResult hr, const CRelayLoggerPtr& logger, const char* function,
                                       const char* sourcePath, int line);

    const CAbstractFrameDeviceSetPtr& GetDeviceSet() const { return mDeviceSet; }
    const CRelayLoggerPtr& GetLogger() const { return mLogger; }
    const CCountedPtr<CAbstractFrameConverter>& GetParentConverter() const { return mParentConverter; }
    bool GetDelegateToParent() const { return mDelegateToParent; }

private:
    using TreeCache = TBarebonesHashTable<NoxHash128State, CAbstractConversionTree, CHashRecordKeyTraits>;

    static constexpr int kTreeCacheCapacity = 2000;
    static constexpr int kConvertDepth = 4;

    AFResult ConvertUnlogged(const CAbstractFramePtr& source, const CAbstractFramePtr& dest,
                             const CAbstractFrameConversion& conversion, CAbstractFramePtr* outDest, const char* name,
                             CAbstractFramePtr* outSource);

    const CAbstractFrameStorePtr* FindFrameStore(const CAbstractFrameSpec& spec, const CAbstractFrameDevice* device);
    const CAbstractFrameStorePtr* AddFrameStore(const CAbstractFrameSpec& spec, const CAbstractFrameDevicePtr& device);

    CAbstractFrameDeviceSetPtr mDeviceSet;
    CRelayLoggerPtr mLogger;
    CAbstractConversionProcessorPtr mIdleProcessors;
    CCountedPtr<CAbstractFrameConverter> mParentConverter;
    TAtomicCountedPtr<CAbstractConversionFrameStore> mFrameStores;
    TreeCache mTreeCache{kTreeCacheCapacity};
    bool mDelegateToParent = false;
    pthread_mutex_t mProcessorMutex;
};

using CAbstractFrameConverterPtr = CCountedPtr<CAbstractFrameConverter>;
