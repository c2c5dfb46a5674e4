/*
 * Keeps a process-wide linked list that Push grows with a compare-exchange loop and ModifySpan
 * walks from an acquire load of the head.
 */
#include "portable-core/frames/conversion/CAbstractFrameConversionSpanModifier.h"

void CAbstractFrameConversionSpanModifier::Push()
{
    // The link is written before the release that publishes this modifier.
    CAbstractFrameConversionSpanModifier* head = sHead.load(std::memory_order_relaxed);
    do {
        // A failed exchange reloads head, so the link is rewritten before each retry.
        mNext = head;
    } while (!sHead.compare_exchange_weak(head, this, std::memory_order_release, std::memory_order_relaxed));
}

void CAbstractFrameConversionSpanModifier::Unlink()
{
    sHead.store(nullptr, std::memory_order_release);
}

void CAbstractFrameConversionSpanModifier::ModifySpan(CAbstractFrameConversionSpan& span)
{
    for (CAbstractFrameConversionSpanModifier* modifier = GetHead(); modifier; modifier = modifier->mNext)
        modifier->Modify(span);
}
