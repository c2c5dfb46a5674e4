#pragma once

#include <cstdint>

#include "portable-core/frames/conversion/UAbstractStatics.h"
#include "portable-core/frames/core/CAbstractFrameSubtype.h"
#include "portable-core/frames/core/CAbstractFrameType.h"
#include "portable-core/objects/TSingletonAppWideStorage.h"

// What the process loads once for all frame backends: the loader set with
// the CUDA (when its driver is there), CoreVideo and Metal libraries, and
// the adapter-ID set of the machine: the multiplex CoreVideo adapter first,
// one CoreVideo adapter per Metal device, one CUDA adapter per capable CUDA
// device. One object per process, in app-wide singleton storage; its
// references are the storage's uses.
class UInteropStatics : public UAbstractStatics {
public:
    // Loads the libraries and builds the adapter-ID set; a failure on the
    // way is logged and leaves what was done so far.
    explicit UInteropStatics(const CRelayLoggerPtr& logger);
    ~UInteropStatics() override;

    void AddRef() override;
    void Release() override;

    // Builds a new adapter-ID set from the loaded libraries; adapters that
    // were in the old set are kept as the same objects. The set is replaced
    // (and the new list logged) only when it changed or there was none.
    void UpdateAdapterIDSet() override;

    // The statics with one reference, built now with the logger when there
    // are none; null when they cannot be built (a later call tries again).
    static CCountedPtr<UInteropStatics> GetInstance(const CRelayLoggerPtr& logger);
    // Statics built in this process; never reset.
    static int GetConstructionCount();

private:
    template <class LIBRARY>
    bool FindOrLoadLibrary(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype, const char* name,
                           bool optional);
    // Adds the candidate (or the old set's adapter that is the same) to the
    // new set; true when the candidate itself was added.
    static bool MergeAdapterID(const CCountedPtr<CAbstractAdapterIDSet>& newSet,
                               const CCountedPtr<CAbstractAdapterIDSet>& oldSet,
                               const CCountedPtr<CAbstractAdapterID>& candidate, bool checkNewSet);
};

using UInteropStaticsPtr = CCountedPtr<UInteropStatics>;
using UInteropStaticsStorage = TSingletonAppWideStorage<UInteropStatics>;
