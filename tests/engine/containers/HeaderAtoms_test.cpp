// File, movie and track header atoms: exact bytes, the brand rules, the
// two 'mdat' header forms and the readers and patchers of 'mvhd' and 'tkhd'.

#include <gtest/gtest.h>

#include <limits>

#include "engine/containers/CDrefAtom.h"
#include "engine/containers/CFtypAtom.h"
#include "engine/containers/CHdlrAtom.h"
#include "engine/containers/CLoadAtom.h"
#include "engine/containers/CMdatAtom.h"
#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/CTkhdAtom.h"
#include "engine/containers/CTrefAtom.h"
#include "engine/containers/CUrlAtom.h"
#include "engine/containers/CVmhdAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"

namespace {

// Nine 32-bit values in file order. The first two diagonal entries are 1.0 in 16.16 fixed point;
// the last is 1.0 in 2.30, hence 40 00 00 00.
const char* const kUnityMatrix =
    "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40 00 00 00";

TEST(HeaderAtomsTest, FtypBrands) {
    // The major brand is also entered as the first compatible brand, so the size is 8 + 4 + 4 + 4
    // = 20 from the start.
    CFtypAtom ftyp("M4V ", 1);
    EXPECT_EQ(ftyp.GetTotalSize(), 20u);
    // 0 means the brand was added; a refusal answers 0xFFFFFFFF.
    EXPECT_EQ(ftyp.AddCompatibleBrand("M4A "), 0u);
    EXPECT_EQ(ftyp.AddCompatibleBrand("mp42"), 0u);
    EXPECT_EQ(ftyp.AddCompatibleBrand("isom"), 0u);
    EXPECT_EQ(Serialized(ftyp), Hex("00 00 00 20 'ftyp' 'M4V ' 00 00 00 01 'M4V ' 'M4A ' 'mp42' 'isom'"));

    // Refused brands leave the atom as it was; short ones are padded.
    EXPECT_EQ(ftyp.AddCompatibleBrand("toolong"), 0xFFFFFFFFu);
    EXPECT_EQ(ftyp.AddCompatibleBrand(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(ftyp.GetTotalSize(), 32u);
    ftyp.SetMajorBrand("qt");
    // A new major brand also replaces its copy at the head of the compatible list, 'M4V ' here,
    // and leaves the others in place.
    EXPECT_EQ(Slice(Serialized(ftyp), 8, 16), Hex("'qt  ' 00 00 00 01 'qt  ' 'M4A '"));

    ftyp.ClearChildren();
    // Clearing drops the whole compatible list, the major brand's copy included; major brand and
    // version stay.
    EXPECT_EQ(Serialized(ftyp), Hex("00 00 00 10 'ftyp' 'qt  ' 00 00 00 01"));

    // A constructor has no result to refuse with, so a brand that is too long or null becomes four
    // spaces; it is not cut to its first four characters.
    CFtypAtom sevenCharacters("abcdefg", 0);
    EXPECT_EQ(Serialized(sevenCharacters), Hex("00 00 00 14 'ftyp' '    ' 00 00 00 00 '    '"));
    CFtypAtom none(nullptr, 0);
    EXPECT_EQ(Slice(Serialized(none), 8, 4), Hex("'    '"));
}

TEST(HeaderAtomsTest, MdatHeaderForms) {
    struct Case {
        uint64_t byteCount;
        bool large;
        const char* bytes;
    };
    // The short form holds as long as payload plus 8 fits in 32 bits: 4294967287 + 8 is exactly FF
    // FF FF FF. One byte more needs the long form, where the size field is 1 and the 64-bit size
    // counts a header of 16: 4294967288 + 16 = 0x100000008.
    const Case cases[] = {
        {1000, false, "00 00 03 F0 'mdat'"},
        {0, false, "00 00 00 08 'mdat'"},
        {4294967287ull, false, "FF FF FF FF 'mdat'"},
        {4294967288ull, true, "00 00 00 01 'mdat' 00 00 00 01 00 00 00 08"},
        {4294967290ull, true, "00 00 00 01 'mdat' 00 00 00 01 00 00 00 0A"},
        {5000000000ull, true, "00 00 00 01 'mdat' 00 00 00 01 2A 05 F2 10"},
    };
    for (const Case& c : cases) {
        CMdatAtom mdat(c.byteCount);
        EXPECT_EQ(mdat.IsLarge(), c.large) << c.byteCount;
        // Only the header is serialized, although its size already counts the payload.
        EXPECT_EQ(Serialized(mdat), Hex(c.bytes)) << c.byteCount;
    }
}

TEST(HeaderAtomsTest, MvhdLayoutAndReaders) {
    CMvhdAtom mvhd(0x11223344, 0x55667788, 1000, 12500, 3);
    const Bytes bytes = Serialized(mvhd);
    ASSERT_EQ(bytes.size(), 108u);
    // The time scale sits at byte 20 and the duration at byte 24, the offsets the patches below
    // rely on; 12500 is 0x30D4.
    const Bytes expected = Concat({Hex("00 00 00 6C 'mvhd' 00 00 00 00 11 22 33 44 55 66 77 88 00 00 03 E8 00 00 30 D4"),
                                   Hex("00 01 00 00 01 00"), Bytes(10, 0), Hex(kUnityMatrix), Bytes(24, 0),
                                   Hex("00 00 00 03")});
    EXPECT_EQ(bytes, expected);

    EXPECT_EQ(CMvhdAtom::GetDurationSeconds(bytes.data()), 12.5);
    EXPECT_EQ(CMvhdAtom::GetTimeScale(bytes.data()), 1000u);

    Bytes patched = bytes;
    // The duration is reckoned with the scale passed in, not with the 1000 stored in the atom:
    // 60000 * 20.0 = 1200000.
    CMvhdAtom::SetDuration(patched.data(), 60000, 20.0);
    EXPECT_EQ(CQtAtom::ReadUInt32(patched.data() + 24), 1200000u);
    CMvhdAtom::SetDuration(patched.data(), 0xFFFFFFFF, 2.0);
    // Twice 0xFFFFFFFF overflows the field. The value stops one short of all ones, which the file
    // format reserves for an unknown duration.
    EXPECT_EQ(CQtAtom::ReadUInt32(patched.data() + 24), 0xFFFFFFFEu);

    // Null, cut and zero-scale atoms.
    EXPECT_EQ(CMvhdAtom::GetDurationSeconds(nullptr), 0.0);
    EXPECT_EQ(CMvhdAtom::GetTimeScale(nullptr), 0u);
    CMvhdAtom::SetDuration(nullptr, 1, 1.0);
    // A size field of 24 still covers the time scale (bytes 20 to 23) but not the duration (24 to
    // 27). The buffer itself keeps 28 bytes, so the test can see that the old 12500 was not
    // overwritten.
    Bytes cut = Slice(bytes, 0, 28);
    CQtAtom::WriteUInt32(cut.data(), 24);
    EXPECT_EQ(CMvhdAtom::GetTimeScale(cut.data()), 1000u);
    EXPECT_EQ(CMvhdAtom::GetDurationSeconds(cut.data()), 0.0);
    CMvhdAtom::SetDuration(cut.data(), 1000, 99.0);
    EXPECT_EQ(CQtAtom::ReadUInt32(cut.data() + 24), 12500u);
    Bytes noScale = bytes;
    CQtAtom::WriteUInt32(noScale.data() + 20, 0);
    // A scale of 0 gives 0 seconds instead of a division by zero.
    EXPECT_EQ(CMvhdAtom::GetDurationSeconds(noScale.data()), 0.0);
}

TEST(HeaderAtomsTest, TkhdForms) {
    CTkhdAtom video(1, 2, 1, 1200000, 1920.0, 1080.0);
    const Bytes v = Serialized(video);
    ASSERT_EQ(v.size(), 92u);
    // Width and height are 16.16 fixed point, so 1920 is 07 80 00 00, and the duration 1200000 is
    // 0x124F80.
    const Bytes expected = Concat({Hex("00 00 00 5C 'tkhd' 00 00 00 0F 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 00"),
                                   Hex("00 12 4F 80"), Bytes(8, 0), Hex("00 00 00 00 00 00 00 00"),
                                   Hex(kUnityMatrix), Hex("07 80 00 00 04 38 00 00")});
    EXPECT_EQ(v, expected);

    CTkhdAtom audio(1, 2, 2, 480000, 1.0);
    const Bytes a = Serialized(audio);
    EXPECT_EQ(Slice(a, 8, 4), Hex("00 00 00 07"));
    // The volume is 8.8 fixed point: 1.0 is 01 00, and the 0.5 further down is 00 80.
    EXPECT_EQ(Slice(a, 44, 2), Hex("01 00"));
    EXPECT_EQ(Slice(a, 84, 8), Hex("00 00 00 00 00 00 00 00"));

    // The fifth argument decides the flag 0x8: true leaves it out (7), false sets it (0F),
    // whatever the dimensions are.
    CTkhdAtom general(1, 2, 3, 4, true, 0.5, 720.0, 576.0);
    EXPECT_EQ(Slice(Serialized(general), 8, 4), Hex("00 00 00 07"));
    CTkhdAtom inPoster(1, 2, 3, 4, false, 0.5, 720.0, 576.0);
    const Bytes p = Serialized(inPoster);
    EXPECT_EQ(Slice(p, 8, 4), Hex("00 00 00 0F"));
    EXPECT_EQ(Slice(p, 44, 2), Hex("00 80"));

    double width = 0;
    double height = 0;
    EXPECT_TRUE(CTkhdAtom::GetDimensions(v.data(), width, height));
    EXPECT_EQ(width, 1920.0);
    EXPECT_EQ(height, 1080.0);
    Bytes patched = v;
    CTkhdAtom::SetDuration(patched.data(), 1234.9);
    // The fraction is cut off, not rounded: 1234.9 is stored as 1234.
    EXPECT_EQ(CQtAtom::ReadUInt32(patched.data() + 28), 1234u);

    EXPECT_FALSE(CTkhdAtom::GetDimensions(nullptr, width, height));
    Bytes cut = v;
    // One byte short of 92 the last field is incomplete, so the reader refuses, and it resets the
    // width of 1920 left from the successful call.
    CQtAtom::WriteUInt32(cut.data(), 91);
    EXPECT_FALSE(CTkhdAtom::GetDimensions(cut.data(), width, height));
    EXPECT_EQ(width, 0.0);
}

TEST(HeaderAtomsTest, TkhdRebuiltFromMemory) {
    // Flags, matrix and reserved bytes of a foreign track header come back as
    // they were.
    CTkhdAtom original(7, 8, 2, 9, true, 1.0, 0, 0);
    // The three patched bytes differ from what the constructor writes, so a rebuild that fell back
    // on defaults would fail the comparison.
    Bytes bytes = Serialized(original);
    bytes[41] = 1;        // layer
    bytes[49] = 0x02;     // matrix a = 2.0
    bytes[11] = 0x03;     // flags
    CTkhdAtom rebuilt(bytes.data());
    EXPECT_EQ(rebuilt.GetSize(), 92u);
    EXPECT_EQ(Serialized(rebuilt), bytes);

    // A shorter atom: what lies beyond its size field reads 0, and the object
    // still has its own full layout.
    Bytes cut = Slice(bytes, 0, 48);
    CQtAtom::WriteUInt32(cut.data(), 48);
    CTkhdAtom fromCut(cut.data());
    const Bytes again = Serialized(fromCut);
    ASSERT_EQ(again.size(), 92u);
    // The comparison starts at byte 8 because the size field differs: 48 went in, 92 comes out.
    EXPECT_EQ(Slice(again, 8, 40), Slice(bytes, 8, 40));
    // The missing matrix becomes zeros, not the unity matrix.
    EXPECT_EQ(Slice(again, 48, 44), Bytes(44, 0));

    // A longer atom keeps its size; what lies past the layout comes back as zeros.
    Bytes longer = Concat({bytes, Bytes(8, 0xEE)});
    CQtAtom::WriteUInt32(longer.data(), 100);
    CTkhdAtom fromLonger(longer.data());
    EXPECT_EQ(fromLonger.GetSize(), 100u);
    const Bytes kept = Serialized(fromLonger);
    ASSERT_EQ(kept.size(), 100u);
    // Starting at byte 4, 88 bytes reach the end of the known layout at 92; the 0xEE bytes behind
    // it are not carried over.
    EXPECT_EQ(Slice(kept, 4, 88), Slice(longer, 4, 88));
    EXPECT_EQ(Slice(kept, 92, 8), Bytes(8, 0));
}

TEST(HeaderAtomsTest, HandlerAndMediaHeaders) {
    struct Case {
        const char* name;
        CQtAtom* atom;
        const char* bytes;
    };
    // The atoms are declared before the table, which holds only pointers to them.
    CHdlrAtom video("mhlr", "vide", "Video");
    // A short subtype is padded with a space, while the empty type in the next atom becomes four
    // zero bytes. An empty name and a null one both add nothing to the 32 fixed bytes; "Video"
    // makes them 37 (0x25), with no terminator.
    CHdlrAtom data("dhlr", "url", "");
    CHdlrAtom noType("", "mdir", nullptr);
    CVmhdAtom vmhd;
    CLoadAtom load;
    const Case cases[] = {
        {"hdlr with a name", &video,
         "00 00 00 25 'hdlr' 00 00 00 00 'mhlr' 'vide' 00 00 00 00 00 00 00 00 00 00 00 00 'Video'"},
        {"hdlr padded subtype", &data,
         "00 00 00 20 'hdlr' 00 00 00 00 'dhlr' 'url ' 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"hdlr empty type", &noType,
         "00 00 00 20 'hdlr' 00 00 00 00 00 00 00 00 'mdir' 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"vmhd", &vmhd, "00 00 00 14 'vmhd' 00 00 00 01 00 40 80 00 80 00 80 00"},
        {"load", &load, "00 00 00 18 'load' 00 00 00 00 00 00 00 00 00 00 00 00 04 00 01 00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Serialized(*c.atom), Hex(c.bytes)) << c.name;
}

TEST(HeaderAtomsTest, DrefCountsItsEntries) {
    CDrefAtom dref;
    CUrlAtom url;
    ASSERT_EQ(dref.AddChild(&url).GetCode(), KTAVResult::Ok);
    // The count at byte 12 follows AddChild, and the size is 16 + 12 = 28 (0x1C).
    EXPECT_EQ(Serialized(dref), Hex("00 00 00 1C 'dref' 00 00 00 00 00 00 00 01 00 00 00 0C 'url ' 00 00 00 01"));
    EXPECT_EQ(dref.AddChild(nullptr).GetCode(), KTAVResult::ErrInvalidParameter);
    // A refused child must not be counted, or the count would promise an entry that is not in the
    // atom.
    EXPECT_EQ(Slice(Serialized(dref), 12, 4), Hex("00 00 00 01"));
    // Clear forgets the count but keeps the entries.
    dref.ClearChildren();
    EXPECT_EQ(Serialized(dref), Hex("00 00 00 1C 'dref' 00 00 00 00 00 00 00 00 00 00 00 0C 'url ' 00 00 00 01"));
}

TEST(HeaderAtomsTest, TrackReference) {
    // The kind of reference is the type of the inner atom, whose payload is a plain list of 4-byte
    // track ids with neither version nor count: 8 + 4 = 12 bytes, and 20 with the 'tref' around
    // it.
    CTrefAtom sync("sync");
    ASSERT_EQ(sync.AddTrackId(2).GetCode(), KTAVResult::Ok);
    CQtAtom tref("tref");
    ASSERT_EQ(tref.AddChild(&sync).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(Serialized(tref), Hex("00 00 00 14 'tref' 00 00 00 0C 'sync' 00 00 00 02"));
    ASSERT_EQ(sync.AddTrackId(1).GetCode(), KTAVResult::Ok);
    // The ids keep the order in which they were added and are not sorted.
    EXPECT_EQ(Serialized(sync), Hex("00 00 00 10 'sync' 00 00 00 02 00 00 00 01"));
    sync.ClearChildren();
    // Without ids the bare header remains, type included.
    EXPECT_EQ(Serialized(sync), Hex("00 00 00 08 'sync'"));
}

}  // namespace
