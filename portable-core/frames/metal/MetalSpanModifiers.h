#pragma once

#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"

// Proposes the Metal and CoreVideo kinds through which multi-step
// conversions to Metal or IOSurface-backed CoreVideo frames can go.
class MetalSpanModifiers : public CAbstractFrameConversionSpanModifier {
public:
    void Modify(CAbstractFrameConversionSpan& span) override;
};

// Asking for it links the Metal registrations: the mappable aliased Metal
// frames, the span modifier and the Metal node factories.
bool AreMetalConversionNodesRegistered();
