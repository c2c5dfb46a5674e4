#pragma once

#include "portable-core/frames/core/CAbstractFrameLibrary.h"
#include "portable-core/frames/interop/UInteropStatics.h"

// The frame library of engine video buffers (frame type KTAV): a library
// already in the process, serving subtypes Default (RAM buffers) and KTAVCV
// (GPU buffers). It keeps the interop statics, whose adapter-ID set
// translates engine GPU ids into adapters.
class CKTAVFrameLibrary : public CAbstractFrameLibrary {
public:
    explicit CKTAVFrameLibrary(const UInteropStaticsPtr& statics);
    ~CKTAVFrameLibrary() override;

    bool SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype) override;

    const UInteropStaticsPtr& GetStatics() const { return mStatics; }

private:
    UInteropStaticsPtr mStatics;
};

using CKTAVFrameLibraryPtr = CCountedPtr<CKTAVFrameLibrary>;
