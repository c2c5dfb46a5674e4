#pragma once

#include <utility>

#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"

// A span modifier of class M that is on the process-wide list for its whole
// life: pushed after M is built; the list is emptied before M goes.
template <class M>
class TRegisteredSpanModifier final : public M {
public:
    template <class... Args>
    explicit TRegisteredSpanModifier(Args&&... args) : M(std::forward<Args>(args)...)
    {
        this->Push();
    }
    ~TRegisteredSpanModifier() override { this->Unlink(); }
};
