/*
 * Builds just the tables the caller did not supply; the accessors then prefer the shared ones.
 */
#include "tests/support/decoderkernels/h264single/CH2SingleTableSet.h"

#include "tests/support/decoderkernels/h264host/CH2HostIntraShuffleTable.h"

CH2SingleTableSet::CH2SingleTableSet(const CH2HostDecodeTables* sharedTables,
                                     const H2IntraShuffleTable* sharedShuffles)
    : mSharedTables(sharedTables), mSharedShuffles(sharedShuffles)
{
    // The two are decided separately, so one may be shared and the other owned. Shared objects
    // must outlive this one.
    if (sharedTables == nullptr)
        mOwnTables = std::make_unique<CH2HostDecodeTables>();
    if (sharedShuffles == nullptr) {
        mOwnShuffles = std::make_unique<H2IntraShuffleTable>();
        CH2HostIntraShuffleTable::Fill(*mOwnShuffles);
    }
}
