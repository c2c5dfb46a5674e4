// Sample-entry and media-header atoms: 'colr', 'hev1'/'hvc1', 'mp4a', 'esds',
// 'mdhd', 'smhd' as exact bytes, the AAC configuration read back out of an
// 'esds', and the patcher and readers of serialised atoms.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/containers/CColrAtom.h"
#include "engine/containers/CEsdsAtom.h"
#include "engine/containers/CHev1Atom.h"
#include "engine/containers/CHvc1Atom.h"
#include "engine/containers/CMdhdAtom.h"
#include "engine/containers/CMp4aAtom.h"
#include "engine/containers/CSmhdAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"

namespace {

TEST(SampleEntryAtomsTest, FixedLayouts) {
    // The atoms are held by pointer to their base, so one loop can serialise different classes;
    // the objects are locals that outlive the table.
    struct Case {
        const char* name;
        CQtAtom* atom;
        Bytes bytes;
    };
    CColrAtom colr(1, 1, 1);
    // With 6, 1, 6 the middle value differs from its neighbours, which the row of three ones
    // cannot show.
    CColrAtom colrSd(6, 1, 6);
    CSmhdAtom smhd;
    CMdhdAtom emptyMdhd(0, 0, 0, 0);
    // Four distinct values reveal the field order: the two times, then 48000 = 0xBB80, then 480000
    // = 0x75300.
    CMdhdAtom mdhd(0x01020304, 0x05060708, 48000, 480000);
    CMp4aAtom mp4a(2, 16, 48000);
    // The fourth argument turns the entry into version 1: bytes 16 and 17 become 00 01, and 16
    // bytes follow the 36 of version 0, starting with 1024 = 0x400. The size is therefore 52 =
    // 0x34.
    CMp4aAtom mp4a1(1, 16, 44100, 1024);
    CHvc1Atom hvc1(1920, 1080);
    CHev1Atom hev1(1280, 720);
    // Ten characters need 21 zeros to fill the 32-byte name field: 1 + 10 + 21.
    const Bytes hevcName = Concat({Hex("0A 'H.265/HEVC'"), Bytes(21, 0)});
    const Case cases[] = {
        {"colr", &colr, Hex("00 00 00 12 'colr' 'nclc' 00 01 00 01 00 01")},
        {"colr SD", &colrSd, Hex("00 00 00 12 'colr' 'nclc' 00 06 00 01 00 06")},
        {"smhd", &smhd, Concat({Hex("00 00 00 10 'smhd'"), Bytes(8, 0)})},
        {"mdhd of zeros", &emptyMdhd, Concat({Hex("00 00 00 20 'mdhd'"), Bytes(24, 0)})},
        {"mdhd", &mdhd,
         Hex("00 00 00 20 'mdhd' 00 00 00 00 01 02 03 04 05 06 07 08 00 00 BB 80 00 07 53 00 00 00 00 00")},
        {"mp4a version 0", &mp4a,
         Hex("00 00 00 24 'mp4a' 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 02 00 10 FF FE 00 00 BB 80 00 00")},
        {"mp4a version 1", &mp4a1,
         Concat({Hex("00 00 00 34 'mp4a' 00 00 00 00 00 00 00 01 00 01 00 00 00 00 00 00 00 01 00 10 FF FE 00 00 "
                     "AC 44 00 00 00 00 04 00"),
                 Bytes(12, 0)})},
        {"hvc1", &hvc1,
         Concat({Hex("00 00 00 56 'hvc1' 00 00 00 00 00 00 00 01 00 00 00 00"), Bytes(12, 0),
                 Hex("07 80 04 38 00 48 00 00 00 48 00 00 00 00 00 00 00 01"), hevcName, Hex("00 18 FF FF")})},
        {"hev1", &hev1,
         Concat({Hex("00 00 00 56 'hev1' 00 00 00 00 00 00 00 01 00 00 00 00"), Bytes(12, 0),
                 Hex("05 00 02 D0 00 48 00 00 00 48 00 00 00 00 00 00 00 01"), hevcName, Hex("00 18 FF FF")})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Serialized(*c.atom), c.bytes) << c.name;
}

TEST(SampleEntryAtomsTest, EsdsForAacLc) {
    CEsdsAtom esds(2, 320000, 3, 2);
    // The lengths nest: the decoder configuration counts 13 + 5 + 2 = 20 = 0x14, and the outer
    // descriptor 3 + 25 + 6 = 34 = 0x22. The rate 320000 = 0x4E200 appears twice. The two bytes at
    // offset 43 pack the rest: 2 × 2048 + 3 × 128 + 2 × 8 = 4496 = 0x1190.
    const Bytes bytes = Serialized(esds);
    EXPECT_EQ(bytes, Hex("00 00 00 33 'esds' 00 00 00 00 "
                         "03 80 80 80 22 00 00 00 "
                         "04 80 80 80 14 40 15 00 18 00 00 04 E2 00 00 04 E2 00 "
                         "05 80 80 80 02 11 90 "
                         "06 80 80 80 01 02"));

    CMp4aAtom mp4a(2, 16, 48000);
    ASSERT_EQ(mp4a.AddChild(&esds).GetCode(), KTAVResult::Ok);
    const Bytes entry = Serialized(mp4a);
    // The 'esds' follows the 36 bytes of the version 0 entry, so the parent grows to 36 + 51 = 87
    // = 0x57.
    EXPECT_EQ(Slice(entry, 0, 4), Hex("00 00 00 57"));
    EXPECT_EQ(Slice(entry, 36, 51), bytes);

    // One sum kept to 16 bits: 33 × 2048 + 17 × 128 + 18 × 8 = 0x11110.
    CEsdsAtom wide(33, 0, 17, 18);
    // Index 17 and channel count 18 exceed their four bits and carry into the neighbouring fields;
    // the top 1 of 0x11110 falls away, leaving 0x1110 at offsets 43 and 44.
    EXPECT_EQ(Slice(Serialized(wide), 43, 2), Hex("11 10"));
}

TEST(SampleEntryAtomsTest, ReadAACInfo) {
    struct Case {
        const char* name;
        Bytes atom;
        bool valid;
        int objectType, index, configuration;
    };
    CEsdsAtom lc(2, 320000, 3, 2);
    CEsdsAtom mono(2, 64000, 4, 1);
    CEsdsAtom he(5, 48000, 6, 2);
    const Bytes written = Serialized(lc);
    // The variants below patch one byte of a good atom by offset: 12 is the outer tag, 20 the
    // decoder configuration tag, 25 the object type indication and 38 the specific-info tag. A
    // change in the layout CEsdsAtom writes would move them all.
    Bytes otherTag = written;
    otherTag[12] = 0x04;
    Bytes slFirst = written;
    slFirst[20] = 0x06;
    Bytes noSpecificInfo = written;
    noSpecificInfo[38] = 0x07;
    Bytes objectType = written;
    objectType[25] = 0x6B;  // not 14496-3 audio: read on all the same
    // Stream-dependence and URL flags: two bytes, then a counted URL, are skipped.
    const Bytes flagged = Hex("00 00 00 39 'esds' 00 00 00 00 03 80 80 80 28 00 00 C0 00 07 03 'abc' "
                              "04 80 80 80 14 40 15 00 18 00 00 04 E2 00 00 04 E2 00 05 80 80 80 02 12 08 "
                              "06 80 80 80 01 02");
    Bytes cut = written;
    // The configuration occupies offsets 43 and 44. A size of 44 ends after its first byte, so the
    // reader must refuse although the second byte is still in memory.
    CQtAtom::WriteUInt32(cut.data(), 44);
    const Case cases[] = {
        {"LC 48 kHz stereo", written, true, 2, 3, 2},
        {"LC 44.1 kHz mono", Serialized(mono), true, 2, 4, 1},
        {"HE 24 kHz", Serialized(he), true, 5, 6, 2},
        {"a first tag other than 03", otherTag, false, 0, 0, 0},
        {"SL configuration in place of the decoder configuration", slFirst, false, 0, 0, 0},
        {"no decoder specific info", noSpecificInfo, false, 0, 0, 0},
        {"another object type indication", objectType, true, 2, 3, 2},
        {"skipped optional fields", flagged, true, 2, 4, 1},
        {"cut inside the configuration", cut, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const AdtsHeader info = CEsdsAtom::ReadAACInfo(c.atom.data());
        // A refused atom yields zeros in the other fields too, not the values read up to the point
        // of failure.
        EXPECT_EQ(info.fValid != 0, c.valid) << c.name;
        EXPECT_EQ(info.fAudioObjectType, c.objectType) << c.name;
        EXPECT_EQ(info.fSamplingFrequencyIndex, c.index) << c.name;
        EXPECT_EQ(info.fChannelConfiguration, c.configuration) << c.name;
        EXPECT_EQ(info.fFrameLength, 0u) << c.name;
    }
    EXPECT_EQ(CEsdsAtom::ReadAACInfo(nullptr).fValid, 0);
}

TEST(SampleEntryAtomsTest, MdhdDurationPatch) {
    CMdhdAtom mdhd(0, 0, 60000, 0);
    Bytes bytes = Serialized(mdhd);
    CMdhdAtom::SetDuration(bytes.data(), 60000, 1.5);
    // The duration is timescale times seconds, stored at offset 24: 60000 × 1.5 = 90000 = 0x15F90.
    EXPECT_EQ(Slice(bytes, 24, 4), Hex("00 01 5F 90"));
    CMdhdAtom::SetDuration(bytes.data(), 48000, 20.333333);
    // The product 975999.984 is cut down to a whole number, not rounded to 976000.
    EXPECT_EQ(CQtAtom::ReadUInt32(bytes.data() + 24), 975999u);
    // Only the low 32 bits of a product of 2^32 or more.
    CMdhdAtom::SetDuration(bytes.data(), 0x80000000u, 2.5);
    // 2^31 × 2.5 is 0x140000000; the leading 1 is lost.
    EXPECT_EQ(CQtAtom::ReadUInt32(bytes.data() + 24), 0x40000000u);

    CMdhdAtom::SetDuration(nullptr, 1, 1.0);
    // The field ends at offset 28, so a size of 27 is one byte short and the patch must leave the
    // earlier value alone. A write would have stored 1.
    CQtAtom::WriteUInt32(bytes.data(), 27);
    CMdhdAtom::SetDuration(bytes.data(), 1, 1.0);
    EXPECT_EQ(CQtAtom::ReadUInt32(bytes.data() + 24), 0x40000000u);
}

TEST(SampleEntryAtomsTest, HevcEntryReaders) {
    CHvc1Atom hvc1(1920, 1080);
    Bytes bytes = Serialized(hvc1);
    uint16_t width = 0;
    uint16_t height = 0;
    EXPECT_TRUE(CHvc1Atom::GetDimensions(bytes.data(), width, height));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
    uint32_t size = 0;
    // The 'hev1' reader is given an 'hvc1' entry on purpose: it accepts either type, and its copy
    // is the 86 bytes less the 8-byte header.
    uint8_t* copy = CHev1Atom::CopyPayload(bytes.data(), &size);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Bytes(copy, copy + size), Slice(bytes, 8, 78));
    std::free(copy);

    // The height ends at offset 36, so 35 cuts its last byte. The width is reset to 0 on failure
    // even though its own bytes would still fit.
    CQtAtom::WriteUInt32(bytes.data(), 35);
    EXPECT_FALSE(CHev1Atom::GetDimensions(bytes.data(), width, height));
    EXPECT_EQ(width, 0);
    EXPECT_FALSE(CHvc1Atom::GetDimensions(nullptr, width, height));
    // The buffer has just 86 bytes, so the refusal has to come from the size field before a byte
    // is copied.
    CQtAtom::WriteUInt32(bytes.data(), 10241);
    EXPECT_EQ(CHvc1Atom::CopyPayload(bytes.data(), &size), nullptr);
    EXPECT_EQ(size, 0u);
}

}  // namespace
