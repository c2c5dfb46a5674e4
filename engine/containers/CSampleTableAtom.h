#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "engine/containers/CQtAtom.h"

// What the sample-table atoms 'stts', 'stsc', 'stsz' and 'stss' share: a
// fixed part (version and flags 0, the counts) and an entry buffer kept in
// file byte order, and the bounds their in-memory readers and in-place
// writers keep to.
class CSampleTableAtom : public CQtAtom {
public:
    // Removes every entry; the children are left alone.
    void ClearChildren() override;
    // Version and flags, the fixed fields, then the entries.
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

protected:
    // fixedSize: the own size when empty; entrySize: bytes per entry.
    CSampleTableAtom(const char* type, uint32_t fixedSize, uint32_t entrySize);

    // Appends one entry of 32-bit words (entrySize / 4 of them).
    KTAVResult AppendEntry(const uint32_t* words);
    uint32_t GetEntryCount() const { return static_cast<uint32_t>(mEntries.size() / mEntrySize); }
    // stsz: its sample size word comes before the count.
    void SetLeadingSampleSize(bool hasIt) { mHasSampleSize = hasIt; }

    // The stored count at countOffset cut to the entries the atom's size
    // field holds behind fixedSize; 0 for a null or too short atom.
    static uint32_t StoredEntries(const uint8_t* atom, uint32_t countOffset, uint32_t fixedSize, uint32_t entrySize);

    // The in-place writer all four share: checks the room for fixedSize +
    // entries × entrySize (nothing written when it does not fit or with
    // sizeOnly), lets writeEntries fill the entries from atom + fixedSize,
    // stores the count at countOffset and fits the atom into its room.
    template <class Writer>
    static KTAVResult WriteTableInPlace(uint8_t* atom, size_t entries, uint32_t fixedSize, uint32_t entrySize,
                                        uint32_t countOffset, uint32_t room, bool sizeOnly, Writer writeEntries) {
        if (atom == nullptr)
            return KTAVResult::ErrNullPointer;
        const uint64_t required = fixedSize + uint64_t{entrySize} * entries;
        if (required > std::numeric_limits<uint32_t>::max())
            return KTAVResult::ErrInsufficientMemory;
        KTAVResult fits = ResizeInPlace(atom, static_cast<uint32_t>(required), room, true);
        if (!fits.Succeeded() || sizeOnly)
            return fits;
        writeEntries(atom + fixedSize);
        WriteUInt32(atom + countOffset, static_cast<uint32_t>(entries));
        return ResizeInPlace(atom, static_cast<uint32_t>(required), room, false);
    }

private:
    uint32_t mEntrySize;
    bool mHasSampleSize = false;
    std::vector<uint8_t> mEntries;
};
