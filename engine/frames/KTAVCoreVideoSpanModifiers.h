#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"

// The conversion-span modifier of engine frames. It adds no kinds and no
// formats; one instance is registered per process by the interop statics.
class KTAVCoreVideoSpanModifiers : public CAbstractFrameConversionSpanModifier {
public:
    void Modify(CAbstractFrameConversionSpan& span) override;

    // Makes and registers the process's instance on the first call; later
    // calls do nothing.
    static void Register();
    // The registered instance; null before the first Register.
    static const KTAVCoreVideoSpanModifiers* GetInstance();
};
