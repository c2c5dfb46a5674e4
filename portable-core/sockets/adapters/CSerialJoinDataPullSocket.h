#pragma once

#include <cstdint>
#include <vector>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/sockets/core/CDataPullSocket.h"

// Plays several pull sockets one after another as one stream: position p of
// the join lies in the input whose range [start, start + length) holds it.
class CSerialJoinDataPullSocket : public CDataPullSocket {
public:
    struct InputEntry {
        CCountedPtr<CDataPullSocket> mSocket;
        Int64 mStart = -1;   // join position of the input's first frame
        Int64 mLength = -1;  // the input's frame count
    };

    // A join of frames of the traits, with no input yet.
    explicit CSerialJoinDataPullSocket(const CDataTraits& traits);
    ~CSerialJoinDataPullSocket() override;

    // Lays the inputs out in order; an input of unknown length throws
    // kSocketParameterError (the inputs before it keep their places).
    virtual void UpdateLayout();
    virtual int GetInputCount() const;
    // The input's socket, or a null one for an index out of range.
    virtual CCountedPtr<CDataPullSocket>& Input(int index);
    // Inserts before index (out of range: at the end). Incompatible traits
    // throw kSocketParameterError and change nothing.
    virtual void InsertInput(const CCountedPtr<CDataPullSocket>& input, int index);
    virtual void RemoveInputAt(int index);

    // The input holding the position, or -1.
    int FindInput(const Int64& position) const;
    const InputEntry& GetEntry(int index) const { return mEntries[static_cast<size_t>(index)]; }

protected:
    Int64 DoRead(const CSocketReadRequest& request) override;
    Int64 DoGetFrameCount() const override;

private:
    std::vector<InputEntry> mEntries;
    Int64 mTotalFrames = 0;
    Int64 mPosition = 0;
    CCountedPtr<CDataPullSocket> mNullInput;
};
