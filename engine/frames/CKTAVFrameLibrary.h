#pragma once

#include "portable-core/frames/core/CAbstractAdapterIDSet.h"
#include "portable-core/frames/core/CAbstractFrameLibrary.h"
#include "portable-core/frames/interop/UInteropStatics.h"

// The frame library of engine video buffers (frame type KTAV): a library
// already in the process, serving subtypes Default (RAM buffers) and KTAVCV
// (GPU buffers). It keeps the adapter-ID set of the interop statics, which
// translates engine GPU ids into adapters. It does not hold the statics
// themselves: it lies in their library set, and holding them would keep
// them alive for ever.
class CKTAVFrameLibrary : public CAbstractFrameLibrary {
public:
    explicit CKTAVFrameLibrary(const UInteropStaticsPtr& statics);
    ~CKTAVFrameLibrary() override;

    bool SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype) override;

    const CCountedPtr<CAbstractAdapterIDSet>& GetAdapterIDSet() const { return mAdapterIDSet; }

private:
    CCountedPtr<CAbstractAdapterIDSet> mAdapterIDSet;
};

using CKTAVFrameLibraryPtr = CCountedPtr<CKTAVFrameLibrary>;
