#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/containers/CQtAtom.h"

// 'data', the value of a metadata item: a type indicator (1 UTF-8 text, 13
// JPEG, 14 PNG, 23 and 24 IEEE single and double, 65 to 67 and 74 signed and
// 75 to 78 unsigned big-endian integers of 1, 2, 4 and 8 bytes), locale 0 and
// the value bytes. An empty one is 16 bytes long.
class CDataAtom : public CQtAtom {
public:
    // Copies the bytes; null gives an empty value.
    CDataAtom(uint32_t typeIndicator, const uint8_t* bytes, size_t count);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // Readers of a serialised 'data' atom, inside its size field; the type
    // indicator is checked only by the number readers, which answer 0 for any
    // other type or size.
    // The value bytes as text; "" for 16 bytes or fewer.
    static std::string GetText(const uint8_t* atom);
    // Size minus 16, 0 for 16 or fewer.
    static uint32_t GetValueSize(const uint8_t* atom);
    // Types 65, 66, 67, 74 with sizes 17, 18, 20, 24, sign-extended.
    static int64_t GetSignedInteger(const uint8_t* atom);
    // Types 75, 76, 77, 78 with sizes 17, 18, 20, 24.
    static uint64_t GetUnsignedInteger(const uint8_t* atom);
    // Type 24 with size 24 (double) or 23 with size 20 (single, widened).
    static double GetFloat(const uint8_t* atom);

private:
    uint32_t mTypeIndicator;
    uint32_t mLocale = 0;
    std::vector<uint8_t> mValue;
};
