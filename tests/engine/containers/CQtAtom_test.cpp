// The atom base: serialisation of bare, full and composed atoms, the byte
// helpers, the size limits and the in-place resizing with its 'free' filler.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/containers/CFreeAtom.h"
#include "engine/containers/CMetaAtom.h"
#include "engine/containers/CQtAtom.h"
#include "engine/containers/CUdtaAtom.h"
#include "engine/containers/CUrlAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"

namespace {

// Checks the atom base class from its smallest output up to edits in a raw buffer. Most tests
// build atoms on the stack, join them with AddChild and compare the serialised bytes with hex
// text; the static helpers are called directly on byte arrays. Sizes are 32-bit and include the
// 8-byte header, and the limit tests work right at the edge of that range. The resizing test
// predicts the whole buffer, so it also notices bytes that should not have changed.
TEST(CQtAtomTest, BareAtomIsItsHeaderAndEmpty) {
    CQtAtom free("free");
    EXPECT_EQ(Serialized(free), Hex("00 00 00 08 'free'"));
    EXPECT_TRUE(free.IsEmpty());
    EXPECT_EQ(free.GetSize(), 8u);

    CFreeAtom withPayload(1);
    EXPECT_FALSE(withPayload.IsEmpty());
    CQtAtom parent("udta");
    // The child has no payload, yet its 8 header bytes are enough to make the parent count as not
    // empty.
    ASSERT_EQ(parent.AddChild(&free).GetCode(), KTAVResult::Ok);
    EXPECT_FALSE(parent.IsEmpty());
}

TEST(CQtAtomTest, SmallFixedAtomsSerialise) {
    struct Case {
        const char* name;
        CQtAtom* atom;
        const char* bytes;
    };
    // The size field counts the header: 4 payload bytes give 8 + 4 = 0C. The url and meta atoms
    // also write 4 bytes after the header, ending in 1 for url, while udta writes none.
    CFreeAtom free(4);
    CUrlAtom url;
    CMetaAtom meta;
    CUdtaAtom udta;
    const Case cases[] = {
        {"free of 4", &free, "00 00 00 0C 'free' 00 00 00 00"},
        {"url", &url, "00 00 00 0C 'url ' 00 00 00 01"},
        {"meta", &meta, "00 00 00 0C 'meta' 00 00 00 00"},
        {"udta", &udta, "00 00 00 08 'udta'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Serialized(*c.atom), Hex(c.bytes)) << c.name;
}

TEST(CQtAtomTest, TypeTexts) {
    // The flag selects what fills a text shorter than four characters: spaces (20) when true, zero
    // bytes when false. A null text gives 0 even with the flag set, unlike an empty text, which
    // becomes four spaces.
    EXPECT_EQ(CQtAtom::MakeType("url", true), 0x75726C20u);
    EXPECT_EQ(CQtAtom::MakeType("url", false), 0x75726C00u);
    EXPECT_EQ(CQtAtom::MakeType("", true), 0x20202020u);
    EXPECT_EQ(CQtAtom::MakeType(nullptr, true), 0u);
    // Only the first four characters count.
    EXPECT_EQ(CQtAtom::MakeType("moovie", false), CQtAtom::MakeType("moov", false));
    // Nothing after a terminator is read.
    const char cut[] = {'a', '\0', 'b', 'c'};
    EXPECT_EQ(CQtAtom::MakeType(cut, true), 0x61202020u);

    // The constructor keeps a short text's terminator.
    CQtAtom url("url");
    EXPECT_EQ(url.GetType(), 0x75726C00u);
    // The cast is needed because a constructor taking header bytes exists too, and a bare nullptr
    // would be ambiguous between the two pointer types.
    CQtAtom none(static_cast<const char*>(nullptr));
    EXPECT_EQ(none.GetType(), 0u);

    const Bytes moov = Hex("6D 6F 6F 76");
    EXPECT_EQ(CQtAtom::TypeToString(moov.data()), "moov");
    const Bytes shortType = Hex("61 62 00 64");
    // The text ends at the zero byte, so the 64 after it is dropped.
    EXPECT_EQ(CQtAtom::TypeToString(shortType.data()), "ab");
    EXPECT_EQ(CQtAtom::TypeToString(nullptr), "");
    EXPECT_EQ(CQtAtom::TypeCodeToString(0x73747363), "stsc");
}

TEST(CQtAtomTest, FixedPointAndFieldHelpers) {
    struct Case {
        const char* name;
        void (*write)(uint8_t*, double);
        // The 16.16 writer scales by 65536 and drops the fraction: 1.0 + 65535.9 / 65536 becomes
        // 131071.9, then 131071, which is 00 01 FF FF. Rounding would give 00 02 00 00. Negative
        // values come out as two's complement, so -1.0 is -65536, or FF FF 00 00.
        double value;
        const char* bytes;
    };
    const Case cases[] = {
        {"16.16 of 1.0", &CQtAtom::WriteFixed16_16, 1.0, "00 01 00 00"},
        {"16.16 of 72.0", &CQtAtom::WriteFixed16_16, 72.0, "00 48 00 00"},
        {"16.16 of -1.0", &CQtAtom::WriteFixed16_16, -1.0, "FF FF 00 00"},
        {"16.16 of 1.99999 truncates", &CQtAtom::WriteFixed16_16, 1.0 + 65535.9 / 65536, "00 01 FF FF"},
        {"16.16 of NaN", &CQtAtom::WriteFixed16_16, std::nan(""), "00 00 00 00"},
        {"16.16 beyond 64 bits saturates", &CQtAtom::WriteFixed16_16, 1e30, "FF FF FF FF"},
        {"8.8 of 1.0", &CQtAtom::WriteFixed8_8, 1.0, "01 00"},
        {"8.8 of 0.5", &CQtAtom::WriteFixed8_8, 0.5, "00 80"},
    };
    for (const Case& c : cases) {
        const Bytes expected = Hex(c.bytes);
        // The expected text sets the width, 4 bytes for 16.16 and 2 for 8.8. The 0xEE fill exposes
        // a byte the writer leaves out.
        Bytes out(expected.size(), 0xEE);
        c.write(out.data(), c.value);
        EXPECT_EQ(out, expected) << c.name;
    }

    const Bytes fixed = Hex("00 02 80 00");
    // 00 02 80 00 is 163840, and 163840 / 65536 is 2.5. One byte further on, 02 80 is 640, and 640
    // / 256 is 2.5 again.
    EXPECT_EQ(CQtAtom::ReadFixed16_16(fixed.data()), 2.5);
    EXPECT_EQ(CQtAtom::ReadFixed8_8(fixed.data() + 1), 2.5);
    // The same leading bytes are read at several widths: FF is -1 as a signed byte, and FF FE is
    // -2 signed but 65534 unsigned.
    const Bytes negative = Hex("FF FE 80 01 02 03 04 05");
    EXPECT_EQ(CQtAtom::ReadInt8(negative.data()), -1);
    EXPECT_EQ(CQtAtom::ReadInt16(negative.data()), -2);
    EXPECT_EQ(CQtAtom::ReadUInt16(negative.data()), 0xFFFEu);
    EXPECT_EQ(CQtAtom::ReadUInt64(negative.data()), 0xFFFE800102030405ull);

    uint8_t buffer[8];
    CQtAtom::WriteUInt64(buffer, 0x0102030405060708ull);
    EXPECT_EQ(Bytes(buffer, buffer + 8), Hex("01 02 03 04 05 06 07 08"));
    CQtAtom::WriteFloat64(buffer, -2.25);
    // Exact comparison is sound because -2.25, like 1.5 below, has an exact binary form.
    EXPECT_EQ(CQtAtom::ReadFloat64(buffer), -2.25);
    CQtAtom::WriteFloat32(buffer, 1.5f);
    EXPECT_EQ(Bytes(buffer, buffer + 4), Hex("3F C0 00 00"));
    EXPECT_EQ(CQtAtom::ReadFloat32(buffer), 1.5f);

    // Null pointers: readers give 0, writers and copies do nothing.
    EXPECT_EQ(CQtAtom::ReadUInt32(nullptr), 0u);
    EXPECT_EQ(CQtAtom::ReadFixed16_16(nullptr), 0.0);
    // These four calls have no result to check; the test passes if they return without touching
    // memory through the null pointer.
    CQtAtom::WriteUInt32(nullptr, 1);
    CQtAtom::WriteFixed16_16(nullptr, 1.0);
    CQtAtom::CopyBytes(nullptr, buffer, 4);
    CQtAtom::CopyBytes(buffer, nullptr, 4);
}

TEST(CQtAtomTest, ChildrenAreCopiedWhenAdded) {
    CQtAtom parent("moov");
    CQtAtom child("trak");
    ASSERT_EQ(parent.AddChild(&child).GetCode(), KTAVResult::Ok);
    // Adding the same object twice gives two separate children, so the children take 2 * 8 = 16
    // bytes and the total is 24.
    ASSERT_EQ(parent.AddChild(&child).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(parent.GetChildrenSize(), 16u);
    EXPECT_EQ(parent.GetTotalSize(), 24u);
    EXPECT_EQ(Serialized(parent), Hex("00 00 00 18 'moov' 00 00 00 08 'trak' 00 00 00 08 'trak'"));

    // A tree from the leaves up: a grandchild added before its parent is.
    CQtAtom tree("dinf");
    CQtAtom dref("dref");
    CUrlAtom url;
    // The order matters because AddChild copies the child as it stands: an entry added to dref
    // after the next line would not reach tree. The sizes grow outwards, 12 for the url, 8 + 12 =
    // 20 (14) for dref and 8 + 20 = 28 (1C) for dinf.
    ASSERT_EQ(dref.AddChild(&url).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(tree.AddChild(&dref).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Serialized(tree), Hex("00 00 00 1C 'dinf' 00 00 00 14 'dref' 00 00 00 0C 'url ' 00 00 00 01"));

    parent.ClearChildren();
    EXPECT_EQ(parent.GetChildrenSize(), 0u);
    EXPECT_EQ(Serialized(parent), Hex("00 00 00 08 'moov'"));
}

TEST(CQtAtomTest, RefusedArgumentsChangeNothing) {
    CQtAtom parent("moov");
    EXPECT_EQ(parent.AddChild(nullptr).GetCode(), KTAVResult::ErrInvalidParameter);
    uint8_t* block = nullptr;
    uint32_t size = 0;
    // Null output pointers of Serialize give ErrNullPointer, whereas a null child and null
    // WritePayload arguments give ErrInvalidParameter. Callers that tell the codes apart depend on
    // this difference.
    EXPECT_EQ(parent.Serialize(nullptr, &size).GetCode(), KTAVResult::ErrNullPointer);
    EXPECT_EQ(parent.Serialize(&block, nullptr).GetCode(), KTAVResult::ErrNullPointer);
    uint32_t length = 0;
    uint8_t payload[4];
    EXPECT_EQ(parent.WritePayload(nullptr, &length).GetCode(), KTAVResult::ErrInvalidParameter);
    EXPECT_EQ(parent.WritePayload(payload, nullptr).GetCode(), KTAVResult::ErrInvalidParameter);
    parent.FreeBuffer(nullptr);
    EXPECT_EQ(parent.GetTotalSize(), 8u);
}

TEST(CQtAtomTest, SizesBeyond32BitsFailInsteadOfWrapping) {
    // An own size that would pass 32 bits: the atom cannot be serialised, and
    // a parent passes that result on and keeps its children.
    CFreeAtom huge(std::numeric_limits<uint32_t>::max());
    uint8_t* block = nullptr;
    uint32_t size = 0;
    // The payload of 4294967295 plus the 8 header bytes exceeds the largest 32-bit size.
    EXPECT_EQ(huge.Serialize(&block, &size).GetCode(), KTAVResult::ErrInsufficientMemory);
    CQtAtom parent("udta");
    EXPECT_EQ(parent.AddChild(&huge).GetCode(), KTAVResult::ErrInsufficientMemory);
    EXPECT_EQ(parent.GetChildrenSize(), 0u);

    // Children that would carry the total past 32 bits.
    CFreeAtom almost(std::numeric_limits<uint32_t>::max() - 20);
    CQtAtom bare("skip");
    ASSERT_EQ(almost.AddChild(&bare).GetCode(), KTAVResult::Ok);
    // With M as the 32-bit maximum, the own size is M - 20 + 8 = M - 12, and the first child
    // brings the total to M - 4. A second child would need M + 4, so it is refused and the first
    // one stays. The atom is only measured and never serialised, which would need a block of
    // almost 4 GiB.
    EXPECT_EQ(almost.GetTotalSize(), std::numeric_limits<uint32_t>::max() - 4);
    EXPECT_EQ(almost.AddChild(&bare).GetCode(), KTAVResult::ErrInsufficientMemory);
    EXPECT_EQ(almost.GetChildrenSize(), 8u);
}

TEST(CQtAtomTest, AtomRebuiltFromItsHeader) {
    const Bytes header = Hex("00 00 00 10 'test' 01 02 03 04 05 06 07 08");
    // A pointer to unsigned bytes selects the constructor that reads a header; a char pointer
    // would be taken as a type text.
    CQtAtom atom(header.data());
    EXPECT_EQ(atom.GetSize(), 16u);
    EXPECT_EQ(atom.GetType(), CQtAtom::MakeType("test", false));
    // The payload is not taken: the base writes zeros in its place.
    EXPECT_EQ(Serialized(atom), Hex("00 00 00 10 'test' 00 00 00 00 00 00 00 00"));

    // A size field of 3 is below the header size, so the atom falls back to a bare 8 bytes and the
    // type 'test' is not kept either.
    const Bytes tooShort = Hex("00 00 00 03 'test'");
    CQtAtom cut(tooShort.data());
    EXPECT_EQ(cut.GetSize(), 8u);
    EXPECT_EQ(cut.GetType(), 0u);
    EXPECT_EQ(Serialized(cut), Hex("00 00 00 08 00 00 00 00"));
}

// ResizeInPlace over an 'stco' of 16 bytes at the start of a buffer of 0xEE
// bytes: the size field it leaves, the 'free' header it writes behind the
// atom and the padding it zeroes; every other byte stays.
TEST(CQtAtomTest, ResizeInPlaceFillsTheRoom) {
    struct Case {
        const char* name;
        uint32_t required;
        // Bytes available from the start of the atom, the atom included; 0 means that no room is
        // given and only the size field is rewritten.
        uint32_t room;
        bool dryRun;
        int32_t code;
        // Usually the required size. A rest of 1 to 7 bytes cannot hold an 8-byte free header, so
        // the atom takes it over: room 47 for 40 gives 47. A dry run leaves the original 16.
        uint32_t sizeField;
        // Equals room less required, so 100 - 40 = 60. It is the size stated in the header; the 52
        // bytes after that header are not written.
        uint32_t freeSize;  // a 'free' header at the required size, 0 for none
        uint32_t padding;   // zero bytes at the required size
    };
    const Case cases[] = {
        {"room 0 only rewrites the size", 40, 0, false, KTAVResult::Ok, 40, 0, 0},
        {"an exact fit writes no filler", 40, 40, false, KTAVResult::Ok, 40, 0, 0},
        {"room 100 for 40 leaves a free atom of 60", 40, 100, false, KTAVResult::Ok, 40, 60, 0},
        {"a rest of 8 is a bare free atom", 40, 48, false, KTAVResult::Ok, 40, 8, 0},
        {"a rest of 7 stays as padding", 40, 47, false, KTAVResult::Ok, 47, 0, 7},
        {"a rest of 1 stays as padding", 40, 41, false, KTAVResult::Ok, 41, 0, 1},
        {"a dry run writes nothing", 40, 100, true, KTAVResult::Ok, 16, 0, 0},
        {"too little room fails after the size is written", 40, 30, false, KTAVResult::ErrInsufficientMemory, 40, 0, 0},
        {"too little room fails in a dry run", 40, 30, true, KTAVResult::ErrInsufficientMemory, 16, 0, 0},
        {"a required size below a header is taken as it is", 4, 48, false, KTAVResult::Ok, 4, 44, 0},
    };
    const Bytes header = Hex("00 00 00 10 'stco'");
    for (const Case& c : cases) {
        // Longer than the largest room, 100, so writes beyond the room are noticed as well.
        Bytes buffer(128, 0xEE);
        std::copy(header.begin(), header.end(), buffer.begin());
        // The expectation starts as a copy and receives only the changes named in the row, which
        // makes the final comparison cover all 128 bytes.
        Bytes expected = buffer;
        CQtAtom::WriteUInt32(expected.data(), c.sizeField);
        if (c.freeSize > 0)
            CQtAtom::WriteFreeAtomHeader(expected.data() + c.required, c.freeSize);
        std::fill_n(expected.begin() + c.required, c.padding, 0);

        const KTAVResult result = CQtAtom::ResizeInPlace(buffer.data(), c.required, c.room, c.dryRun);
        EXPECT_EQ(result.GetCode(), c.code) << c.name;
        EXPECT_EQ(buffer, expected) << c.name;
    }

    Bytes buffer = Hex("00 00 00 10 'stco' 00 00 00 00 00 00 00 00");
    // The buffer has just 16 bytes, fewer than the room passed in. That works because this call
    // fails after rewriting the size field and before any filler is placed.
    const KTAVResult refused = CQtAtom::ResizeInPlace(buffer.data(), 40, 30, false);
    EXPECT_EQ(refused.GetMessage(), "Not enough space for atom 'stco'. Required/available 40/30");
    EXPECT_EQ(CQtAtom::ResizeInPlace(nullptr, 40, 100, false).GetCode(), KTAVResult::ErrNullPointer);
}

TEST(CQtAtomTest, FreeAtomHeader) {
    uint8_t out[8];
    // The size given covers the header itself: 60 is written as 3C, not as 60 + 8.
    CQtAtom::WriteFreeAtomHeader(out, 60);
    EXPECT_EQ(Bytes(out, out + 8), Hex("00 00 00 3C 'free'"));
    CQtAtom::WriteFreeAtomHeader(nullptr, 60);
}

}  // namespace
