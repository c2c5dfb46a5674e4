// Edit lists: the 'elst' written and read, and an 'edts' put into a track of
// a 'moov' in memory from the room of a 'free' in its sample table, so that
// the 'moov' keeps its size.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/containers/CElstAtom.h"
#include "engine/containers/CFreeAtom.h"
#include "engine/containers/CHdlrAtom.h"
#include "engine/containers/CMdhdAtom.h"
#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/CSttsAtom.h"
#include "engine/containers/CTkhdAtom.h"
#include "engine/containers/MP4Helper.h"
#include "tests/engine/containers/AtomTestBytes.h"

using KTAV_MP4::MP4Helper;

namespace {

// A 'moov' of one video track: movie time scale 1000, media time scale
// 60000, and a 'free' of the given bytes (0: none) behind its 'stts'.
Bytes VideoMoov(uint32_t freeBytes) {
    // Both time scales describe the same ten seconds: 10000 / 1000 in the movie header and 600000
    // / 60000 in the media header. The atoms are locals handed over by pointer, and all of them
    // are still alive when the tree is serialized at the end.
    CQtAtom moov("moov");
    CMvhdAtom mvhd(0, 0, 1000, 10000, 2);
    moov.AddChild(&mvhd);
    CQtAtom trak("trak");
    CTkhdAtom tkhd(0, 0, 1, 10000, 640.0, 360.0);
    trak.AddChild(&tkhd);
    CQtAtom stbl("stbl");
    CSttsAtom stts;
    stbl.AddChild(&stts);
    // The constructor takes the payload size, so the eight header bytes come off first: 36 asks
    // for 28. Below 8 not even a header fits, and no atom is added.
    CFreeAtom room(freeBytes >= 8 ? freeBytes - 8 : 0);
    if (freeBytes >= 8) stbl.AddChild(&room);
    CQtAtom minf("minf");
    minf.AddChild(&stbl);
    CQtAtom mdia("mdia");
    CMdhdAtom mdhd(0, 0, 60000, 600000);
    CHdlrAtom hdlr("mhlr", "vide", "VideoHandler");
    mdia.AddChild(&mdhd);
    mdia.AddChild(&hdlr);
    mdia.AddChild(&minf);
    trak.AddChild(&mdia);
    moov.AddChild(&trak);
    return Serialized(moov);
}

// A child that is not there has to count as 0, which the case that uses up the whole 'free' relies
// on.
uint64_t SizeOf(uint8_t* parent, const char* type) {
    return MP4Helper::GetAtomSize(MP4Helper::FindChildAtom(parent, type));
}

}  // namespace

TEST(EditListAtom, WritesOneEditAtFullRate) {
    CElstAtom elst(1000, 500);
    // The size is 16 + 12 = 28 (0x1C): duration 1000 (0x3E8), media time 500 (0x1F4) and the rate
    // 1.0 in 16.16 fixed point.
    EXPECT_EQ(Serialized(elst), Hex("00 00 00 1C 'elst' 00 00 00 00 00 00 00 01 00 00 03 E8 00 00 01 F4 00 01 00 00"));
    CQtAtom edts("edts");
    edts.AddChild(&elst);
    // The 'edts' adds its eight header bytes to the 28 of the 'elst', so the box costs a track 36
    // bytes.
    EXPECT_EQ(Serialized(edts).size(), CElstAtom::kEditBoxSize);
}

TEST(EditListAtom, ReadsTheFirstEditThatPresentsMedia) {
    struct Case {
        const char* name;
        const char* bytes;
        bool found;
        uint64_t duration;
        int64_t time;
        uint64_t empty;
    };
    // A media time of -1 marks an empty edit, whose duration is reported apart (100 in the second
    // case). Version 0 entries take 12 bytes and version 1 entries 20. A count of 5 in an atom of
    // 28 bytes still leaves one entry to look at, and its time of -2 presents no media.
    const Case cases[] = {
        {"one edit", "00 00 00 1C 'elst' 00 00 00 00 00 00 00 01 00 00 03 E8 00 00 01 F4 00 01 00 00", true, 1000, 500,
         0},
        {"after an empty edit",
         "00 00 00 28 'elst' 00 00 00 00 00 00 00 02 00 00 00 64 FF FF FF FF 00 01 00 00"
         " 00 00 03 E8 00 00 00 00 00 01 00 00",
         true, 1000, 0, 100},
        {"version 1",
         "00 00 00 24 'elst' 01 00 00 00 00 00 00 01 00 00 00 00 00 00 07 D0 00 00 00 00 00 00 00 0A 00 01 00 00", true,
         2000, 10, 0},
        {"only an empty edit", "00 00 00 1C 'elst' 00 00 00 00 00 00 00 01 00 00 00 64 FF FF FF FF 00 01 00 00", false,
         0, 0, 0},
        {"count past the atom", "00 00 00 1C 'elst' 00 00 00 00 00 00 00 05 00 00 03 E8 FF FF FF FE 00 01 00 00",
         false, 0, 0, 0},
        {"unknown version", "00 00 00 1C 'elst' 02 00 00 00 00 00 00 01 00 00 03 E8 00 00 01 F4 00 01 00 00", false, 0,
         0, 0},
        {"header only", "00 00 00 0C 'elst' 00 00 00 00", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = Hex(c.bytes);
        uint64_t duration = 0;
        int64_t time = 0;
        uint64_t empty = 0;
        ASSERT_EQ(CElstAtom::ReadFirstEdit(bytes.data(), duration, time, empty), c.found);
        // The outputs are compared only after a success; what they hold after a refusal is left
        // open here.
        if (c.found) {
            EXPECT_EQ(duration, c.duration);
            EXPECT_EQ(time, c.time);
            EXPECT_EQ(empty, c.empty);
        }
    }
}

// The 'edts' goes right behind the 'tkhd'; the 'free' gives up its bytes, so
// the 'trak' and 'moov' keep their sizes while 'mdia', 'minf' and 'stbl'
// shrink. Too small a 'free' (or none) leaves the 'moov' untouched.
TEST(EditListAtom, GoesIntoATrackFromTheRoomOfItsSampleTable) {
    struct Case {
        uint32_t freeBytes;
        bool fits;
        uint64_t freeLeft;
    };
    // The edit box takes 36 bytes, and what remains must be nothing or at least a header of 8. So
    // 36 leaves 0 and 44 leaves 8, while 40 is refused although it exceeds 36: the 4 bytes left
    // over could not form an atom.
    const Case cases[] = {{36, true, 0}, {100, true, 64}, {44, true, 8}, {40, false, 40}, {0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        Bytes moov = VideoMoov(c.freeBytes);
        const Bytes before = moov;
        uint8_t* trak = MP4Helper::FindTrakAtom(moov.data(), true);
        ASSERT_NE(trak, nullptr);
        const uint64_t trakSize = MP4Helper::GetAtomSize(trak);
        const uint64_t mdiaSize = SizeOf(trak, "mdia");
        // With false as last argument the call only tells whether the edit fits, which must agree
        // with the writing call below.
        ASSERT_EQ(MP4Helper::InsertEditList(moov.data(), true, 9000, 12000, false), c.fits);
        EXPECT_EQ(moov, before);
        ASSERT_EQ(MP4Helper::InsertEditList(moov.data(), true, 9000, 12000), c.fits);
        if (!c.fits) {
            EXPECT_EQ(moov, before);
            continue;
        }
        EXPECT_EQ(MP4Helper::GetAtomSize(moov.data()), before.size());
        // The insertion moves atoms inside the buffer, so they are looked up again instead of
        // reusing earlier pointers.
        trak = MP4Helper::FindTrakAtom(moov.data(), true);
        ASSERT_NE(trak, nullptr);
        EXPECT_EQ(MP4Helper::GetAtomSize(trak), trakSize);
        // Index 1 is the place right behind the 'tkhd', the first child.
        EXPECT_EQ(MP4Helper::GetAtomType(MP4Helper::GetChildAtom(trak, 1)), CQtAtom::MakeType("edts", false));
        uint8_t* mdia = MP4Helper::FindChildAtom(trak, "mdia");
        // The 'mdia' loses exactly what the 'edts' beside it takes, which is why the 'trak' around
        // both keeps its size.
        EXPECT_EQ(MP4Helper::GetAtomSize(mdia), mdiaSize - CElstAtom::kEditBoxSize);
        uint8_t* stbl = MP4Helper::FindStblAtom(trak);
        ASSERT_NE(stbl, nullptr);
        EXPECT_NE(MP4Helper::FindChildAtom(stbl, "stts"), nullptr);
        EXPECT_EQ(SizeOf(stbl, "free"), c.freeLeft);
        int64_t start = 0;
        int64_t duration = 0;
        // The edit comes back in microseconds although it went in on two scales: the duration in
        // movie units, the start in media units.
        ASSERT_TRUE(MP4Helper::GetTrackEdit(moov.data(), true, start, duration));
        EXPECT_EQ(start, 200000);      // 12000 / 60000 s
        EXPECT_EQ(duration, 9000000);  // 9000 / 1000 s
        // A second edit overwrites the first in place.
        ASSERT_TRUE(MP4Helper::InsertEditList(moov.data(), true, 8000, 6000));
        // Now 6000 / 60000 s is 100000 and 8000 / 1000 s is 8000000.
        ASSERT_TRUE(MP4Helper::GetTrackEdit(moov.data(), true, start, duration));
        EXPECT_EQ(start, 100000);
        EXPECT_EQ(duration, 8000000);
        // The room is charged once. The first case has no 'free' left at this point, so its second
        // edit can only succeed by reusing the existing box.
        EXPECT_EQ(SizeOf(MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(moov.data(), true)), "free"), c.freeLeft);
    }
}
