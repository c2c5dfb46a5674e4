// Sample-description atoms: the 'avc1' entry, 'stsd' with its count, 'pasp',
// 'uuid', the decoder configuration atoms and their copy helper.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CAvc1Atom.h"
#include "engine/containers/CAvccAtom.h"
#include "engine/containers/CHvccAtom.h"
#include "engine/containers/CPaspAtom.h"
#include "engine/containers/CStsdAtom.h"
#include "engine/containers/CUuidAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"

namespace {

// PaspAndUuid passes this array once with length 16 and once with length 15, so the refused atom
// differs from the accepted one in the length argument and the trailing number alone.
const uint8_t kBuilderUuid[16] = {0x6B, 0x68, 0x40, 0xF2, 0x5F, 0x24, 0x4F, 0xC5,
                                  0xBA, 0x39, 0xA5, 0x1B, 0xCF, 0x03, 0x23, 0xF3};

TEST(SampleDescriptionAtomsTest, Avc1Entry) {
    CAvc1Atom avc1(1920, 1080);
    // The parts add up to the size field: 20 + 12 + 18 + 10 + 22 + 4 = 86 = 0x56. Width and height
    // sit at offsets 32 and 34 (0x0780 = 1920, 0x0438 = 1080). The name takes a fixed 32 bytes: a
    // length byte of 9, nine characters and 22 zeros.
    const Bytes expected = Concat({Hex("00 00 00 56 'avc1' 00 00 00 00 00 00 00 01 00 00 00 00"), Bytes(12, 0),
                                   Hex("07 80 04 38 00 48 00 00 00 48 00 00 00 00 00 00 00 01"),
                                   Hex("09 'H.264/AVC'"), Bytes(22, 0), Hex("00 18 FF FF")});
    EXPECT_EQ(Serialized(avc1), expected);
    ASSERT_EQ(expected.size(), 86u);
}

TEST(SampleDescriptionAtomsTest, StsdCountsItsEntries) {
    CStsdAtom stsd;
    EXPECT_EQ(Serialized(stsd), Hex("00 00 00 10 'stsd' 00 00 00 00 00 00 00 00"));
    CAvc1Atom avc1(1920, 1080);
    ASSERT_EQ(stsd.AddChild(&avc1).GetCode(), KTAVResult::Ok);
    const Bytes bytes = Serialized(stsd);
    ASSERT_EQ(bytes.size(), 102u);
    EXPECT_EQ(Slice(bytes, 0, 16), Hex("00 00 00 66 'stsd' 00 00 00 00 00 00 00 01"));
    // The child follows the 16-byte head unchanged, so the parent's size is 16 + 86 = 102 = 0x66.
    EXPECT_EQ(Slice(bytes, 16, 86), Serialized(avc1));

    stsd.ClearChildren();
    EXPECT_EQ(stsd.GetEntryCount(), 0u);
    const Bytes cleared = Serialized(stsd);
    // ClearChildren is expected to reset the count while the serialised length stays at 102; bytes
    // 12 to 15 hold that count.
    EXPECT_EQ(cleared.size(), 102u);
    EXPECT_EQ(Slice(cleared, 12, 4), Hex("00 00 00 00"));
}

TEST(SampleDescriptionAtomsTest, PaspAndUuid) {
    CPaspAtom pasp(1, 1);
    EXPECT_EQ(Serialized(pasp), Hex("00 00 00 10 'pasp' 00 00 00 01 00 00 00 01"));
    // Unequal values show which number comes first; with 1:1 a swap would go unnoticed.
    CPaspAtom wide(12, 11);
    EXPECT_EQ(Serialized(wide), Hex("00 00 00 10 'pasp' 00 00 00 0C 00 00 00 0B"));

    CUuidAtom uuid(kBuilderUuid, 16, 1);
    EXPECT_EQ(Serialized(uuid),
              Hex("00 00 00 1C 'uuid' 6B 68 40 F2 5F 24 4F C5 BA 39 A5 1B CF 03 23 F3 00 00 00 01"));
    // Another UUID length is not taken; the payload keeps its 20 bytes.
    CUuidAtom other(kBuilderUuid, 15, 7);
    // The refused UUID leaves 16 zero bytes, yet the number 7 is still written after them, so the
    // size stays 8 + 16 + 4 = 28 = 0x1C.
    EXPECT_EQ(Serialized(other), Concat({Hex("00 00 00 1C 'uuid'"), Bytes(16, 0), Hex("00 00 00 07")}));
}

// A stream info without parameter sets yields the 8-byte header and no payload at all, not a
// configuration with zero counts.
TEST(SampleDescriptionAtomsTest, ConfigurationAtomsWithoutParameterSetsAreEmpty) {
    auto h264 = std::make_unique<H264StreamInfo>();
    CAvccAtom avcC(*h264);
    EXPECT_EQ(Serialized(avcC), Hex("00 00 00 08 'avcC'"));
    HEVCStreamInfo hevc;
    CHvccAtom hvcC(hevc);
    EXPECT_EQ(Serialized(hvcC), Hex("00 00 00 08 'hvcC'"));
}

TEST(SampleDescriptionAtomsTest, CopyPayloadKeepsToItsLimit) {
    struct Case {
        const char* name;
        uint32_t sizeField;
        bool copied;
    };
    const Case cases[] = {
        {"an atom of 10,240 bytes", 10240, true},
        {"an atom of 10,241 bytes", 10241, false},
        {"an atom of 9 bytes", 9, true},
        {"an empty atom", 8, true},
        {"a size field below a header", 7, false},
        {"a size field of 0", 0, false},
    };
    // As large as the biggest size field below, so even a copy that ignored the limit would read
    // inside this buffer.
    Bytes atom(10241);
    for (size_t i = 0; i < atom.size(); ++i)
        atom[i] = static_cast<uint8_t>(i * 7);
    for (const Case& c : cases) {
        CQtAtom::WriteUInt32(atom.data(), c.sizeField);
        // A value no case produces, so the checks below show that CopyPayload sets the size on
        // success and on refusal alike.
        uint32_t size = 12345;
        uint8_t* copy = CAvccAtom::CopyPayload(atom.data(), &size);
        // The limit counts the header: 10,240 is copied as 10,232 payload bytes. A size of exactly
        // 8 gives a non-null copy of length 0, which is distinct from a refusal.
        EXPECT_EQ(copy != nullptr, c.copied) << c.name;
        if (copy != nullptr) {
            EXPECT_EQ(size, c.sizeField - 8) << c.name;
            EXPECT_EQ(Bytes(copy, copy + size), Slice(atom, 8, c.sizeField - 8)) << c.name;
        } else {
            EXPECT_EQ(size, 0u) << c.name;
        }
        // The copy belongs to the caller and is released with free; after a refusal the pointer is
        // null, which free ignores.
        std::free(copy);
    }
    uint32_t size = 1;
    EXPECT_EQ(CHvccAtom::CopyPayload(nullptr, &size), nullptr);
    EXPECT_EQ(size, 0u);
}

}  // namespace
