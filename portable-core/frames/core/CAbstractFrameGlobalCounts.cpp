/*
 * Keeps one process-wide tally of live frames per type. The record is built through the app
 * variable, and Get hands it to every count made here. CounterOf alone checks the record and the
 * type range, so making, ending and reading a frame share one rule. The counters are atomic, so no
 * lock is taken.
 */
#include "portable-core/frames/core/CAbstractFrameGlobalCounts.h"

#include "portable-core/objects/CGenericConstructionPars.h"
#include "portable-core/objects/TGenericConstructionLocal.h"

namespace {

void sGlobalFrameCounts_apv_cta(CAppVarDatum& datum)
{
    CGenericConstructionPars pars;
    TGenericConstructionLocal<CAbstractFrameGlobalCounts>::Construct(pars);
    datum.SetPointer(pars.result);
}

CAppVar<CAbstractFrameGlobalCounts>& GlobalFrameCountsVariable()
{
    // A function-local static is built at the first call, so frames counted during static
    // initialization still find the variable ready.
    static CAppVar<CAbstractFrameGlobalCounts> sGlobalFrameCounts_apv("sGlobalFrameCounts_apv",
                                                                      &sGlobalFrameCounts_apv_cta);
    return sGlobalFrameCounts_apv;
}

std::atomic<uint32_t>* CounterOf(const CAbstractFrameType& type)
{
    CAbstractFrameGlobalCounts* counts = CAbstractFrameGlobalCounts::Get();
    // The type becomes an array index: 10 reaches the last counter, while 11 or -1 gives null.
    if (!counts || type < 0 || type >= CAbstractFrameGlobalCounts::kTypeCount)
        return nullptr;
    return &counts->mCounts[type];
}

}  // namespace

template <>
void CAppVar<CAbstractFrameGlobalCounts>::DoDestruct(CAppVarDatum& datum)
{
    delete datum.GetPointer<CAbstractFrameGlobalCounts>();
}

CAbstractFrameGlobalCounts* CAbstractFrameGlobalCounts::Get()
{
    return GlobalFrameCountsVariable().GetValue();
}

void CAbstractFrameGlobalCounts::CountFrameMade(const CAbstractFrameType& type)
{
    if (std::atomic<uint32_t>* counter = CounterOf(type))
        counter->fetch_add(1);
}

void CAbstractFrameGlobalCounts::CountFrameGone(const CAbstractFrameType& type)
{
    if (std::atomic<uint32_t>* counter = CounterOf(type))
        counter->fetch_sub(1);
}

uint32_t GetGlobalFrameCount(const CAbstractFrameType& type)
{
    std::atomic<uint32_t>* counter = CounterOf(type);
    // The value is a snapshot; other threads may change the counter before the caller uses it.
    return counter ? counter->load() : 0;
}
