#pragma once

#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/CDataTraits.h"

class CSidebandList;
class CSoundPullSocket;

// Merges the sideband entries of a further mixer source into those of the
// mix, which come from the first source. The mixer calls it once per block
// and further source.
class CSidebandMergeHelper : public virtual CCountedObject {
public:
    ~CSidebandMergeHelper() override = default;

    virtual void MergeSidebands(CSidebandList& mix, const CCountedPtr<CSoundPullSocket>& first,
                                CSidebandList& further, const CCountedPtr<CSoundPullSocket>& furtherSocket,
                                const Int64& frames, const Int64& position) = 0;
};
