#pragma once

#include <atomic>

#include "portable-core/frames/conversion/CAbstractFrameConversionSpan.h"

// A hook that widens conversion searches: each backend registers one, as a
// static object, to add the intermediate kinds and formats it can offer.
// Modifiers are pushed on a process-wide list, newest first; registration
// may happen while searches walk the list.
class CAbstractFrameConversionSpanModifier {
public:
    CAbstractFrameConversionSpanModifier();
    // Modifiers go at process exit, newest first: the head moves on to the
    // next one. One that is not the head empties the list rather than leave
    // a link to itself.
    virtual ~CAbstractFrameConversionSpanModifier();
    CAbstractFrameConversionSpanModifier(const CAbstractFrameConversionSpanModifier&) = delete;
    CAbstractFrameConversionSpanModifier& operator=(const CAbstractFrameConversionSpanModifier&) = delete;

    // Adds kinds and formats, only through the span's two operations.
    virtual void Modify(CAbstractFrameConversionSpan& span) = 0;

    // Runs every registered modifier over the span, from the head.
    static void ModifySpan(CAbstractFrameConversionSpan& span);
    static CAbstractFrameConversionSpanModifier* GetHead() { return sHead.load(std::memory_order_acquire); }
    CAbstractFrameConversionSpanModifier* GetNext() const { return mNext; }

private:
    CAbstractFrameConversionSpanModifier* mNext = nullptr;
    static constinit inline std::atomic<CAbstractFrameConversionSpanModifier*> sHead{nullptr};
};
