#pragma once

#include "portable-core/decoderkernels/h264common/H2IntraShuffleTable.h"
#include "tests/support/decoderkernels/h264host/CH2HostDecodeTables.h"

#include <memory>

// The decoding tables and intra shuffle masks a decoder reads: the ones
// shared with other decoders (read only), or its own where none are given.
class CH2SingleTableSet {
public:
    CH2SingleTableSet(const CH2HostDecodeTables* sharedTables, const H2IntraShuffleTable* sharedShuffles);

    const CH2HostDecodeTables& DecodeTables() const { return mSharedTables ? *mSharedTables : *mOwnTables; }
    const H2IntraShuffleTable& Shuffles() const { return mSharedShuffles ? *mSharedShuffles : *mOwnShuffles; }

private:
    const CH2HostDecodeTables* mSharedTables;
    const H2IntraShuffleTable* mSharedShuffles;
    std::unique_ptr<CH2HostDecodeTables> mOwnTables;
    std::unique_ptr<H2IntraShuffleTable> mOwnShuffles;
};
