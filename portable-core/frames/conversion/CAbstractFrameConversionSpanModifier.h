#pragma once

#include <atomic>

#include "portable-core/frames/conversion/CAbstractFrameConversionSpan.h"

// A hook that widens conversion searches: each backend registers one to add
// the intermediate kinds and formats it can offer. Registered modifiers form
// a process-wide list, newest first, which searches walk without a lock
// while modifiers may still be registered.
//
// A modifier is registered by making it as a TRegisteredSpanModifier, which
// pushes it only once the whole object is built (a push from this base's
// constructor would let a walker call a modifier whose derived part does not
// exist yet).
class CAbstractFrameConversionSpanModifier {
public:
    CAbstractFrameConversionSpanModifier() = default;
    virtual ~CAbstractFrameConversionSpanModifier() = default;
    CAbstractFrameConversionSpanModifier(const CAbstractFrameConversionSpanModifier&) = delete;
    CAbstractFrameConversionSpanModifier& operator=(const CAbstractFrameConversionSpanModifier&) = delete;

    // Adds kinds and formats, only through the span's two operations.
    virtual void Modify(CAbstractFrameConversionSpan& span) = 0;

    // Runs every registered modifier over the span, from the head.
    static void ModifySpan(CAbstractFrameConversionSpan& span);
    static CAbstractFrameConversionSpanModifier* GetHead() { return sHead.load(std::memory_order_acquire); }
    CAbstractFrameConversionSpanModifier* GetNext() const { return mNext; }

protected:
    // Publishes the modifier at the head (release).
    void Push();
    // Modifiers go only at process exit, and the whole list goes with the
    // first of them: the head becomes null.
    void Unlink();

private:
    CAbstractFrameConversionSpanModifier* mNext = nullptr;
    static constinit inline std::atomic<CAbstractFrameConversionSpanModifier*> sHead{nullptr};
};
