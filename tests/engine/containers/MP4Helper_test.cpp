// The file helper over hostile and edge-case layouts: top-level search,
// child walks that keep inside their parents, rooms, rates, loading checks
// and the 'moov' read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "engine/containers/MP4Helper.h"
#include "engine/core/KTAVFile.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"
#include "tests/support/CTestTemporaryFolder.h"

using KTAV_MP4::MP4Helper;

namespace {

// The size field counts the 8-byte header, so nested calls add up: Atom("udta", {}) gives 8 bytes
// and wrapping it in a 'moov' gives 16. Exactly four characters of type are copied.
Bytes Atom(const char* type, const Bytes& payload) {
    Bytes out(8, 0);
    CQtAtom::WriteUInt32(out.data(), static_cast<uint32_t>(8 + payload.size()));
    std::memcpy(out.data() + 4, type, 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A failed open is recorded but does not end the test, because the ASSERT macros only compile in
// functions returning void. The file object is returned either way.
KTAVFileInterfacePtr OpenFile(const std::string& path) {
    auto file = std::make_shared<KTAVFile>();
    EXPECT_TRUE(file->Open(path, true).Succeeded());
    return file;
}

}  // namespace

TEST(MP4Helper, PositionOfAtomBehindA64BitMdat) {
    CTestTemporaryFolder folder("mp4-helper");
    const std::string path = folder.Path("sparse.mp4");
    // A 32-bit size of 1 means the real size follows the type as 64 bits. The 'ftyp' takes 24
    // bytes and the 'wide' 8, so the 'mdat' starts at 32; its size 0x12A05F210 is 5000000016,
    // which puts its end, and the 'moov', at 5000000048.
    Bytes head = Concat({Atom("ftyp", Bytes(16, 0)), Atom("wide", {}),
                         Hex("00 00 00 01 'mdat' 00 00 00 01 2A 05 F2 10")});
    Bytes moov = Atom("moov", Atom("udta", {}));
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(head.data(), 1, head.size(), f);
        std::fclose(f);
        // Growing the file this way writes no media bytes, so a file system with sparse files
        // stores next to nothing. The length lies above 4 GiB, so a position cut to 32 bits would
        // fail the test.
        ASSERT_EQ(truncate(path.c_str(), 5000000048), 0);
        // The mode has to be "r+b" here, since "wb" would empty the file again and lose the head
        // and the length.
        f = std::fopen(path.c_str(), "r+b");
        fseeko(f, 5000000048, SEEK_SET);
        std::fwrite(moov.data(), 1, moov.size(), f);
        std::fclose(f);
    }
    KTAVFileInterfacePtr file = OpenFile(path);
    // An odd starting position shows two things: the search does not depend on where the file
    // stands, and it puts the position back, which is checked after both the hit and the miss.
    file->Seek(7, 0);
    int64_t size = 0;
    EXPECT_EQ(MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("moov", false), &size), 5000000048);
    EXPECT_EQ(size, 16);
    // The 'udta' exists, but inside the 'moov'. The search steps over whole top-level atoms and
    // does not descend.
    EXPECT_EQ(MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("udta", false)), -1);
    int64_t position = 0;
    file->GetPosition(&position);
    EXPECT_EQ(position, 7);
    int64_t moovPosition = 0;
    // The copy belongs to the caller and is released with std::free, not delete.
    uint8_t* copy = MP4Helper::ReadMoovAtom(file, &moovPosition);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(moovPosition, 5000000048);
    std::free(copy);
}

TEST(MP4Helper, ReadMoovRefusesWhatTheFileCannotHold) {
    CTestTemporaryFolder folder("mp4-helper");
    struct Case {
        const char* name;
        Bytes bytes;
        bool readable;
    };
    Bytes moov = Atom("moov", Atom("mvhd", Bytes(100, 0)));
    Bytes oversized = moov;
    // Only the size field changes. The atom still has 116 bytes while claiming 100000, so the
    // claim has to be checked against the file's length before it is used for reading.
    CQtAtom::WriteUInt32(oversized.data(), 100000);
    // In the third case, size 0 means that the atom runs to the end of the file, so the 'moov'
    // bytes behind it count as its content and not as a top-level atom.
    const Case cases[] = {
        {"whole", Concat({Atom("ftyp", Bytes(8, 0)), moov}), true},
        {"larger than the file", Concat({Atom("ftyp", Bytes(8, 0)), oversized}), false},
        {"size 0 before it", Concat({Hex("00 00 00 00 'free'"), moov}), false},
        {"no moov", Atom("ftyp", Bytes(8, 0)), false},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Path("f.mp4");
        CTestMediaTools::WriteFile(path, c.bytes);
        uint8_t* copy = MP4Helper::ReadMoovAtom(OpenFile(path));
        EXPECT_EQ(copy != nullptr, c.readable) << c.name;
        // Freeing null does nothing, so the refused cases need no branch.
        std::free(copy);
    }
}

// A 64-bit size below its own 16-byte header: the search stops there, and
// the 'moov' is not read (its 11-byte copy once sent child walks past it).
TEST(MP4Helper, A64BitSizeShorterThanItsHeaderIsRefused) {
    CTestTemporaryFolder folder("mp4-helper");
    const Bytes moov = Atom("moov", Atom("udta", {}));
    struct Case {
        const char* name;
        Bytes bytes;
        int64_t moovPosition;
    };
    // The sizes sit on both sides of the limit: 11 and 15 are refused, while 16 is a bare header
    // without payload, so the search goes on and finds the 'moov' at 16.
    const Case cases[] = {
        {"the moov's own", Concat({Hex("00 00 00 01 'moov' 00 00 00 00 00 00 00 0B"), Bytes(11, 0)}), -1},
        {"an atom before the moov", Concat({Hex("00 00 00 01 'free' 00 00 00 00 00 00 00 0F"), moov}), -1},
        {"sixteen, the shortest", Concat({Hex("00 00 00 01 'free' 00 00 00 00 00 00 00 10"), moov}), 16},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Path("f.mp4");
        CTestMediaTools::WriteFile(path, c.bytes);
        KTAVFileInterfacePtr file = OpenFile(path);
        EXPECT_EQ(MP4Helper::GetPositionOfAtom(file, CQtAtom::MakeType("moov", false)), c.moovPosition) << c.name;
        uint8_t* copy = MP4Helper::ReadMoovAtom(file);
        EXPECT_EQ(copy != nullptr, c.moovPosition >= 0) << c.name;
        std::free(copy);
    }
}

TEST(MP4Helper, ChildWalksKeepInsideTheirParent) {
    // 120 children: only the first 100 are looked at.
    Bytes children;
    for (int i = 0; i < 120; ++i) {
        Bytes child = Atom(i == 110 ? "urat" : "free", {});
        children.insert(children.end(), child.begin(), child.end());
    }
    Bytes big = Atom("udta", children);
    EXPECT_EQ(MP4Helper::FindChildAtom(big.data(), "urat"), nullptr);
    // The limit of 100 belongs to the search by type. Access by index still reaches the last
    // child, 119, and gives null one past it.
    EXPECT_NE(MP4Helper::GetChildAtom(big.data(), 119), nullptr);
    EXPECT_EQ(MP4Helper::GetChildAtom(big.data(), 120), nullptr);

    // A child reaching past its parent, or under 8 bytes, is not a child.
    Bytes past = Atom("udta", Concat({Atom("free", {}), Hex("00 00 01 00 'meta'")}));
    // The parent is 24 bytes long: its header, an 8-byte 'free' and a 'meta' header that claims
    // 256 bytes with only 8 left. The bad child does not hide the good one in front of it.
    EXPECT_NE(MP4Helper::GetChildAtom(past.data(), 0), nullptr);
    EXPECT_EQ(MP4Helper::GetChildAtom(past.data(), 1), nullptr);
    Bytes tiny = Atom("udta", Hex("00 00 00 04 'meta'"));
    EXPECT_EQ(MP4Helper::GetChildAtom(tiny.data(), 0), nullptr);
    EXPECT_EQ(MP4Helper::GetChildAtom(Atom("stts", Bytes(8, 0)).data(), 0), nullptr);

    // 'stsd' answers for its first entry only.
    Bytes stsd = Atom("stsd", Concat({Hex("00 00 00 00 00 00 00 02"), Atom("hvc1", Bytes(78, 0)),
                                      Atom("avc1", Bytes(78, 0))}));
    // The entries start after 8 bytes of version, flags and entry count. The count says 2 and the
    // 'avc1' is well formed, yet it is not found because it comes second.
    EXPECT_EQ(MP4Helper::FindChildAtom(stsd.data(), "avc1"), nullptr);
    EXPECT_NE(MP4Helper::FindChildAtom(stsd.data(), "hvc1"), nullptr);
}

TEST(MP4Helper, RoomWithTheFreeBehind) {
    // With headers the children take 24, 1008, 16 and 48 bytes. The room is the atom plus the
    // 'free' directly behind it: 24 + 1008 = 1032 and 16 + 48 = 64.
    Bytes stbl = Atom("stbl", Concat({Atom("stts", Bytes(16, 0)), Atom("free", Bytes(1000, 0)),
                                      Atom("stss", Bytes(8, 0)), Atom("free", Bytes(40, 0))}));
    uint8_t* stts = MP4Helper::GetChildAtom(stbl.data(), 0);
    uint8_t* stss = MP4Helper::GetChildAtom(stbl.data(), 2);
    EXPECT_EQ(MP4Helper::GetAtomSizeWithFree(stts), 1032u);
    // A result of 0 means that no 'free' follows; it is not the atom's own size. This 'free' of
    // 1008 bytes is followed by the 'stss'.
    EXPECT_EQ(MP4Helper::GetAtomSizeWithFree(MP4Helper::GetChildAtom(stbl.data(), 1)), 0u);
    // The 'free' behind the 'stss' is the last atom, so the end of the buffer is passed as the
    // bound. One byte less and the 'free' no longer fits.
    EXPECT_EQ(MP4Helper::GetAtomSizeWithFree(stss, stbl.data() + stbl.size()), 64u);
    // A 'free' reaching past the end does not count.
    EXPECT_EQ(MP4Helper::GetAtomSizeWithFree(stss, stbl.data() + stbl.size() - 1), 0u);
}

TEST(MP4Helper, SampleRateAndConstantSizes) {
    // Returns a whole 'moov' with one video track, not just the 'trak'. The chunk map is fixed at
    // two chunks of 45 samples, so a matching size table must describe 90.
    auto trak = [](const Bytes& stts, const Bytes& stsz) {
        Bytes hdlr = Atom("hdlr", Concat({Bytes(8, 0), Hex("'vide'"), Bytes(12, 0)}));
        Bytes mdhd = Atom("mdhd", Concat({Bytes(12, 0), Hex("00 00 EA 60 00 00 00 00"), Bytes(4, 0)}));
        Bytes stbl = Atom("stbl", Concat({stts, Atom("stss", Hex("00 00 00 00 00 00 00 01 00 00 00 01")),
                                          Atom("stsc", Hex("00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 2D 00 00 00 01")),
                                          stsz,
                                          Atom("stco", Hex("00 00 00 00 00 00 00 02 00 00 00 10 00 00 01 00"))}));
        return Atom("moov", Atom("trak", Atom("mdia", Concat({mdhd, hdlr, Atom("minf", stbl)}))));
    };
    // 90 samples of 1000 ticks each, at the 60000 ticks per second in the 'mdhd', give 60 samples
    // per second.
    Bytes stts = Atom("stts", Hex("00 00 00 00 00 00 00 01 00 00 00 5A 00 00 03 E8"));
    Bytes constant = Atom("stsz", Hex("00 00 00 00 00 00 10 00 00 00 00 5A"));
    Bytes moov = trak(stts, constant);
    double rate = 0;
    ASSERT_TRUE(MP4Helper::GetSampleRate(moov.data(), rate, true).Succeeded());
    EXPECT_DOUBLE_EQ(rate, 60.0);
    KTAV_MP4::MP4TrackMux track;
    track.SetTrackKind(1);
    ASSERT_TRUE(MP4Helper::ReadTablesFromStbl(MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(moov.data(), true)),
                                              track, 1 << 20)
                    .Succeeded());
    // One constant size of 4096 is spread out into 90 entries and the constant field stays 0, so
    // code using the tables finds the sizes in the list.
    EXPECT_EQ(track.fTables.fSampleSizes, std::deque<uint32_t>(90, 4096));
    EXPECT_EQ(track.fTables.fConstantSampleSize, 0);

    // Without entries there is no sample duration to divide by. The variable still holds 60 from
    // the call above, so the check for 0 shows that a failure overwrites the old rate.
    Bytes empty = trak(Atom("stts", Hex("00 00 00 00 00 00 00 00")), constant);
    EXPECT_EQ(MP4Helper::GetSampleRate(empty.data(), rate, true).GetCode(), KTAVResult::ErrUnknown);
    EXPECT_EQ(rate, 0);

    // A size table that disagrees with the chunk map is refused.
    Bytes shortSizes = trak(stts, Atom("stsz", Hex("00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 10")));
    // The size table lists one sample of 16 bytes where the chunk map needs 90. A fresh track
    // keeps the tables read above out of this check.
    KTAV_MP4::MP4TrackMux refused;
    refused.SetTrackKind(1);
    EXPECT_EQ(MP4Helper::ReadTablesFromStbl(
                  MP4Helper::FindStblAtom(MP4Helper::FindTrakAtom(shortSizes.data(), true)), refused, 1 << 20)
                  .GetCode(),
              KTAVResult::ErrInvalidFormat);
}

TEST(MP4Helper, LoadingRefusesSamplesPastTheFile) {
    CTestTemporaryFolder folder("mp4-helper");
    const std::string path = folder.Path("f.mp4");
    Bytes hdlr = Atom("hdlr", Concat({Bytes(8, 0), Hex("'soun'"), Bytes(12, 0)}));
    Bytes mdhd = Atom("mdhd", Concat({Bytes(12, 0), Hex("00 00 BB 80 00 00 00 00"), Bytes(4, 0)}));
    // One sample of 0x100000 bytes at offset 8 would end at 1048584, while the file has 208 bytes.
    // The tables agree with each other, so only the comparison with the file's length can refuse
    // them.
    Bytes stbl = Atom("stbl", Concat({Atom("stts", Hex("00 00 00 00 00 00 00 01 00 00 00 01 00 00 04 00")),
                                      Atom("stsc", Hex("00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01")),
                                      Atom("stsz", Hex("00 00 00 00 00 00 00 00 00 00 00 01 00 10 00 00")),
                                      Atom("stco", Hex("00 00 00 00 00 00 00 01 00 00 00 08"))}));
    Bytes moov = Atom("moov", Atom("trak", Atom("mdia", Concat({mdhd, hdlr, Atom("minf", stbl)}))));
    CTestMediaTools::WriteFile(path, Concat({Atom("free", {}), moov}));
    MP4FileTracks tracks;
    EXPECT_EQ(MP4Helper::GetTrackListFromStblAtom(OpenFile(path), tracks).GetCode(), KTAVResult::ErrInvalidFormat);
    // The refused track must not keep tables that point outside the file.
    EXPECT_FALSE(tracks.fTracks[0].HasTables());
}

TEST(MP4Helper, DeleteIfEndsBefore) {
    CTestTemporaryFolder folder("mp4-helper");
    const std::string path = folder.Path("f.mp4");
    // 'mvhd' with time scale 1000 and duration 5500.
    Bytes mvhd = Atom("mvhd", Concat({Bytes(12, 0), Hex("00 00 03 E8 00 00 15 7C"), Bytes(80, 0)}));
    // The timestamps count microseconds: a start of 10 s plus 5500 / 1000 = 5.5 s ends at
    // 15500000. Ending exactly at the limit is not before it, so the file stays; with 16000000 it
    // is deleted.
    const std::pair<int64_t, bool> cases[] = {{15500000, true}, {16000000, false}};
    for (auto [limit, kept] : cases) {
        // Written anew for each case, as the call may have deleted the file.
        CTestMediaTools::WriteFile(path, Atom("moov", mvhd));
        // The call succeeds whether or not it deletes, so only the file's existence tells the two
        // outcomes apart.
        EXPECT_TRUE(MP4Helper::DeleteIfEndsBefore(path, KTAVTimestamp(10000000), KTAVTimestamp(limit)).Succeeded());
        EXPECT_EQ(access(path.c_str(), F_OK) == 0, kept) << limit;
    }
}
