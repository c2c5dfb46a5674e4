#pragma once

#include "engine/buffers/KTAVVideoBuffer.h"
#include "engine/frames/CKTAVFrame.h"
#include "engine/frames/CKTAVFrameLibrary.h"
#include "portable-core/frames/conversion/CManagedFrameConversion.h"

// The engine's way into frame conversion: a managed conversion over the
// process-wide interop hub (built by the first conversion), with the
// engine-buffer library and device added to the hub's sets on first use.
// The owner wraps its input and output buffers with MakeFrameForBuffer and
// runs the converter on them. Used by one thread at a time.
class KTAVFrameConversion : public CManagedFrameConversion {
public:
    KTAVFrameConversion(const CAbstractFrameSpec& destSpec, const CManagedFrameConversion::FrameStoreType& storeType,
                        const CAbstractFrameAliasMode& sourceMode, const CAbstractFrameOpMode& destOperation,
                        const CAbstractFrameStorePtr& store, const CCountedPtr<CAbstractFrameConverter>& converter,
                        const CImageConversionOptions& options);
    virtual ~KTAVFrameConversion();

    // A frame over the buffer (not null); null without a hub or an engine
    // device, or when the frame cannot be made.
    CKTAVFramePtr MakeFrameForBuffer(const KTAVVideoBufferPtr& buffer);

    const CKTAVFrameLibraryPtr& GetEngineLibrary() const { return mEngineLibrary; }

private:
    CKTAVFrameLibraryPtr mEngineLibrary;
};
