// The user-data atoms 'data' and 'urat': bytes, and the readers of serialised
// atoms, each bounded by its size field and type.

#include <gtest/gtest.h>

#include <cstring>

#include "engine/containers/CDataAtom.h"
#include "engine/containers/CUratAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"

namespace {

TEST(UserDataAtomsTest, DataAtomBytesAndText) {
    const char* text = "{\"comment\": \"x\"}";
    // The length leaves out the terminating zero: 16 characters after the 16-byte head make 32 =
    // 0x20.
    CDataAtom data(1, reinterpret_cast<const uint8_t*>(text), std::strlen(text));
    const Bytes bytes = Serialized(data);
    EXPECT_EQ(bytes, Concat({Hex("00 00 00 20 'data' 00 00 00 01 00 00 00 00"), Hex("'{\"comment\": \"x\"}'")}));
    EXPECT_EQ(CDataAtom::GetText(bytes.data()), text);
    EXPECT_EQ(CDataAtom::GetValueSize(bytes.data()), 16u);

    // A null value counts as empty even with a length of 5, so the size field stays at 16.
    CDataAtom empty(1, nullptr, 5);
    const Bytes none = Serialized(empty);
    EXPECT_EQ(none, Hex("00 00 00 10 'data' 00 00 00 01 00 00 00 00"));
    EXPECT_EQ(CDataAtom::GetText(none.data()), "");
    EXPECT_EQ(CDataAtom::GetValueSize(none.data()), 0u);
    EXPECT_EQ(CDataAtom::GetText(nullptr), "");
    // Twelve bytes end before the value's offset of 16, so the value size must be 0 and not 12 -
    // 16 wrapped around.
    Bytes cut = Hex("00 00 00 0C 'data' 00 00 00 01");
    EXPECT_EQ(CDataAtom::GetValueSize(cut.data()), 0u);
}

TEST(UserDataAtomsTest, NumberReadersCheckTypeAndSize) {
    struct Case {
        const char* name;
        const char* atom;
        // All three readers run over each atom. A reader whose type does not match must answer 0,
        // which is why at most one of these is non-zero in a row.
        int64_t asSigned;
        uint64_t asUnsigned;
        double asFloat;
    };
    const Case cases[] = {
        {"type 67 of 4 bytes", "00 00 00 14 'data' 00 00 00 43 00 00 00 00 FF FF FF FE", -2, 0, 0},
        {"type 65 of 1 byte", "00 00 00 11 'data' 00 00 00 41 00 00 00 00 80", -128, 0, 0},
        {"type 66 of 2 bytes", "00 00 00 12 'data' 00 00 00 42 00 00 00 00 FF 00", -256, 0, 0},
        {"type 74 of 8 bytes", "00 00 00 18 'data' 00 00 00 4A 00 00 00 00 FF FF FF FF FF FF FF FD", -3, 0, 0},
        {"type 75 of 1 byte", "00 00 00 11 'data' 00 00 00 4B 00 00 00 00 FE", 0, 254, 0},
        {"type 76 of 2 bytes", "00 00 00 12 'data' 00 00 00 4C 00 00 00 00 FF FE", 0, 65534, 0},
        {"type 77 of 4 bytes", "00 00 00 14 'data' 00 00 00 4D 00 00 00 00 FF FF FF FE", 0, 4294967294u, 0},
        {"type 78 of 8 bytes", "00 00 00 18 'data' 00 00 00 4E 00 00 00 00 80 00 00 00 00 00 00 01", 0,
         0x8000000000000001ull, 0},
        {"type 24 double", "00 00 00 18 'data' 00 00 00 18 00 00 00 00 40 04 00 00 00 00 00 00", 0, 0, 2.5},
        {"type 23 single", "00 00 00 14 'data' 00 00 00 17 00 00 00 00 3F C0 00 00", 0, 0, 1.5},
        {"type 67 with the wrong size", "00 00 00 15 'data' 00 00 00 43 00 00 00 00 FF FF FF FE 00", 0, 0, 0},
        {"type 24 of 4 bytes", "00 00 00 14 'data' 00 00 00 18 00 00 00 00 3F C0 00 00", 0, 0, 0},
        {"text", "00 00 00 14 'data' 00 00 00 01 00 00 00 00 'abcd'", 0, 0, 0},
        {"size below the header", "00 00 00 0B 'data' 00 00 00", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const Bytes atom = Hex(c.atom);
        // The type picks the width and the sign: one byte 80 under type 65 is -128, while one byte
        // FE under type 75 is 254. A type with a value of another length gives 0, as with five
        // bytes under type 67.
        EXPECT_EQ(CDataAtom::GetSignedInteger(atom.data()), c.asSigned) << c.name;
        EXPECT_EQ(CDataAtom::GetUnsignedInteger(atom.data()), c.asUnsigned) << c.name;
        // Exact comparison works here because 2.5 and 1.5 have exact binary forms, in single
        // precision as well.
        EXPECT_EQ(CDataAtom::GetFloat(atom.data()), c.asFloat) << c.name;
    }
}

TEST(UserDataAtomsTest, UserRating) {
    CUratAtom urat;
    const Bytes bytes = Serialized(urat);
    EXPECT_EQ(bytes, Concat({Hex("00 00 00 10 'urat'"), Bytes(8, 0)}));
    EXPECT_EQ(CUratAtom::GetRating(bytes.data()), 0);

    const Bytes rated = Hex("00 00 00 10 'urat' 00 00 00 00 00 00 00 2D");
    // The rating is the last byte group of the payload: 0x2D = 45.
    EXPECT_EQ(CUratAtom::GetRating(rated.data()), 45);
    // One byte more than 16 already makes the reader answer 0, although the rating bytes are
    // unchanged; it wants the exact size, not a minimum.
    const Bytes longer = Hex("00 00 00 11 'urat' 00 00 00 00 00 00 00 2D 00");
    EXPECT_EQ(CUratAtom::GetRating(longer.data()), 0);
    EXPECT_EQ(CUratAtom::GetRating(nullptr), 0);
}

}  // namespace
