/*
 * Collects fixed-width entries in one buffer, already in file byte order, so serialising is a
 * plain copy behind the counts. The own size moves with the buffer on append and clear.
 */
#include "engine/containers/CSampleTableAtom.h"

#include <algorithm>

CSampleTableAtom::CSampleTableAtom(const char* type, uint32_t fixedSize, uint32_t entrySize)
    : CQtAtom(type), mEntrySize(entrySize) {
    // fixedSize includes the 8 header bytes the base already counts: 16 adds 8, the 20 of 'stsz'
    // adds 12.
    AddToOwnSize(fixedSize - 8);
}

KTAVResult CSampleTableAtom::AppendEntry(const uint32_t* words) {
    // An own size past 32 bits marks the atom oversized: it then refuses to
    // serialise.
    AddToOwnSize(mEntrySize);
    const size_t at = mEntries.size();
    mEntries.resize(at + mEntrySize);
    for (uint32_t i = 0; i < mEntrySize / 4; ++i)
        WriteUInt32(mEntries.data() + at + 4 * i, words[i]);
    return KTAVResult::Ok;
}

void CSampleTableAtom::ClearChildren() {
    // Has to come before clear(), after which the byte count would be 0.
    SubtractFromOwnSize(static_cast<uint32_t>(mEntries.size()));
    mEntries.clear();
    mEntries.shrink_to_fit();
}

KTAVResult CSampleTableAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, 0);
    uint8_t* out = destination + 4;
    if (mHasSampleSize) {
        WriteUInt32(out, 0);
        out += 4;
    }
    WriteUInt32(out, GetEntryCount());
    out += 4;
    CopyBytes(out, mEntries.data(), static_cast<uint32_t>(mEntries.size()));
    out += mEntries.size();
    *length = static_cast<uint32_t>(out - destination);
    return KTAVResult::Ok;
}

uint32_t CSampleTableAtom::StoredEntries(const uint8_t* atom, uint32_t countOffset, uint32_t fixedSize,
                                         uint32_t entrySize) {
    const uint32_t size = SizeField(atom);
    if (size < fixedSize)
        return 0;
    // Size 40, a fixed part of 16 and 12-byte entries leave room for 2, so a stored count of 5
    // gives 2.
    return std::min(ReadUInt32(atom + countOffset), (size - fixedSize) / entrySize);
}
