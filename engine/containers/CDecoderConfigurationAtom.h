#pragma once

#include <vector>

#include "engine/containers/CQtAtom.h"

// What 'avcC' and 'hvcC' share: a decoder configuration record built once, at
// construction, and the copy helper that reads one back out of an atom in
// memory. A record may be as long as the copy helper takes back: under a cap
// of 1024 bytes, a stream whose record holds an encoder's long SEI would be
// recorded with an empty record, and no reader (this one included) could
// decode its video. A longer one, or none, leaves an empty payload.
class CDecoderConfigurationAtom : public CQtAtom {
public:
    // Payloads above this are refused by CopyPayload (atoms above 10,240 bytes).
    static constexpr uint32_t kMaxCopiedPayload = 10232;

    // The record's bytes.
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // A malloc'd copy of the payload of a serialised atom (its size field
    // minus 8 bytes from byte 8), freed by the caller; its length in *size.
    // Null and 0 for a null atom, a size field below 8 or above 10,240 or a
    // failed allocation.
    static uint8_t* CopyPayload(const uint8_t* atom, uint32_t* size);

protected:
    explicit CDecoderConfigurationAtom(const char* type) : CQtAtom(type) {}
    // Builds the record with a writer of the shape (destination, capacity) ->
    // length, 0 when it cannot.
    template <class Writer>
    void BuildRecord(Writer write) {
        std::vector<uint8_t> block(kMaxCopiedPayload);
        const int32_t length = write(block.data(), static_cast<int32_t>(block.size()));
        if (length <= 0 || static_cast<uint32_t>(length) > kMaxCopiedPayload)
            return;
        block.resize(static_cast<size_t>(length));
        mRecord = std::move(block);
        AddToOwnSize(mRecord.size());
    }

private:
    std::vector<uint8_t> mRecord;
};
