// Every atom class reports a payload length of its own size minus 8 and
// writes no byte beyond it, so that Serialize never writes past its block.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/codecs/bitstream/H264Parser.h"
#include "engine/codecs/bitstream/H264StreamInfo.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"
#include "engine/containers/CAvc1Atom.h"
#include "engine/containers/CAvccAtom.h"
#include "engine/containers/CCttsAtom.h"
#include "engine/containers/CColrAtom.h"
#include "engine/containers/CDataAtom.h"
#include "engine/containers/CDrefAtom.h"
#include "engine/containers/CEsdsAtom.h"
#include "engine/containers/CFreeAtom.h"
#include "engine/containers/CFtypAtom.h"
#include "engine/containers/CHdlrAtom.h"
#include "engine/containers/CHev1Atom.h"
#include "engine/containers/CHvc1Atom.h"
#include "engine/containers/CHvccAtom.h"
#include "engine/containers/CLoadAtom.h"
#include "engine/containers/CMdatAtom.h"
#include "engine/containers/CMdhdAtom.h"
#include "engine/containers/CMetaAtom.h"
#include "engine/containers/CMp4aAtom.h"
#include "engine/containers/CMvhdAtom.h"
#include "engine/containers/CPaspAtom.h"
#include "engine/containers/CSmhdAtom.h"
#include "engine/containers/CStcoAtom.h"
#include "engine/containers/CStscAtom.h"
#include "engine/containers/CStsdAtom.h"
#include "engine/containers/CStssAtom.h"
#include "engine/containers/CStszAtom.h"
#include "engine/containers/CSttsAtom.h"
#include "engine/containers/CTkhdAtom.h"
#include "engine/containers/CTrefAtom.h"
#include "engine/containers/CUdtaAtom.h"
#include "engine/containers/CUratAtom.h"
#include "engine/containers/CUrlAtom.h"
#include "engine/containers/CUuidAtom.h"
#include "engine/containers/CVmhdAtom.h"
#include "tests/engine/containers/AtomTestBytes.h"
#include "tests/support/CTestMediaTools.h"

namespace {

// Builds atoms of many kinds from a table of makers and checks that the payload each one writes
// agrees with the size it reports. A maker constructs its atom only when the loop reaches its row;
// helper functions fill the atoms that need entries or a parsed stream, and a generic maker serves
// those that a constructor completes. The loop writes the payload into a buffer with guard bytes
// behind it, serialises the same object and finally passes null arguments. The avcC and hvcC rows
// need their fixture streams on disk.
struct Maker {
    const char* name;
    std::function<std::unique_ptr<CQtAtom>()> make;
};

// Holds the arguments by copy and runs the constructor on each call. Their types are deduced where
// Make is called, which is why literals there spell out a type: a plain 100 would be kept as an
// int. An array decays to a pointer, so only its address is kept and the array must live until the
// maker has run.
template <class T, class... Args>
std::function<std::unique_ptr<CQtAtom>()> Make(Args... args) {
    return [=] { return std::unique_ptr<CQtAtom>(new T(args...)); };
}

std::unique_ptr<CQtAtom> FilledFtyp() {
    auto ftyp = std::make_unique<CFtypAtom>("isom", 512);
    ftyp->AddCompatibleBrand("mp41");
    return ftyp;
}

std::unique_ptr<CQtAtom> FilledCtts() {
    auto ctts = std::make_unique<CCttsAtom>();
    ctts->AddSample(1, 1001);
    ctts->AddSample(1, 0);
    return ctts;
}

// The second offset, 5000000000, is above 4294967295 and does not fit a 32-bit entry, while the
// first one does. The atom under test therefore holds an entry added before the wide one.
std::unique_ptr<CQtAtom> WidenedStco() {
    auto stco = std::make_unique<CStcoAtom>(false);
    stco->AddChunkOffset(48);
    stco->AddChunkOffset(5000000000ull);
    return stco;
}

// Selects the table by number: 0 is stts, 1 is stsc, 2 is stsz and anything else is stss. Each
// gets one entry, so the length check covers entry bytes and not just an empty table.
std::unique_ptr<CQtAtom> FilledTables(int which) {
    switch (which) {
    case 0: {
        auto a = std::make_unique<CSttsAtom>();
        a->AddEntry(3, 1001);
        return a;
    }
    case 1: {
        auto a = std::make_unique<CStscAtom>();
        a->AddEntry(1, 30, 1);
        return a;
    }
    case 2: {
        auto a = std::make_unique<CStszAtom>();
        a->AddEntry(17);
        return a;
    }
    default: {
        auto a = std::make_unique<CStssAtom>();
        a->AddEntry(1);
        return a;
    }
    }
}

std::unique_ptr<CQtAtom> FilledTref() {
    auto tref = std::make_unique<CTrefAtom>("sync");
    tref->AddTrackId(1);
    return tref;
}

// Configuration atoms holding the records of the fixture streams.
std::unique_ptr<CQtAtom> AvccOfAStream() {
    const Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("h264_720p50_baseline.264"));
    auto info = std::make_unique<H264StreamInfo>();
    // ASSERT_EQ cannot be used in a function that returns a value. A failed parse is recorded here
    // and the atom is still built from whatever the record holds.
    EXPECT_EQ(H264ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()), *info), 0);
    return std::make_unique<CAvccAtom>(*info);
}

std::unique_ptr<CQtAtom> HvccOfAStream() {
    const Bytes stream = CTestMediaTools::ReadFile(CTestMediaTools::FixturePath("hevc_360p50_422.265"));
    HEVCStreamInfo info;
    info.ParseAnnexB(stream.data(), static_cast<int32_t>(stream.size()));
    return std::make_unique<CHvccAtom>(info);
}

TEST(AtomPayloadLengthsTest, PayloadLengthIsOwnSizeLessTheHeader) {
    static const uint8_t uuid[16] = {1, 2, 3};
    static const uint8_t value[5] = {'v', 'a', 'l', 'u', 'e'};
    const Maker makers[] = {
        {"base", Make<CQtAtom>("skip")},
        {"free", Make<CFreeAtom>(13u)},
        {"url", Make<CUrlAtom>()},
        {"udta", Make<CUdtaAtom>()},
        {"meta", Make<CMetaAtom>()},
        {"ftyp", [] { return FilledFtyp(); }},
        {"mdat", Make<CMdatAtom>(uint64_t{100})},
        {"large mdat", Make<CMdatAtom>(uint64_t{5000000000ull})},
        {"mvhd", Make<CMvhdAtom>(1u, 2u, 3u, 4u, 5u)},
        {"video tkhd", Make<CTkhdAtom>(1u, 2u, 3u, 4u, 640.0, 480.0)},
        {"audio tkhd", Make<CTkhdAtom>(1u, 2u, 3u, 4u, 1.0)},
        {"hdlr", Make<CHdlrAtom>("mhlr", "soun", "SoundHandler")},
        {"vmhd", Make<CVmhdAtom>()},
        {"dref", Make<CDrefAtom>()},
        {"tref", [] { return FilledTref(); }},
        {"load", Make<CLoadAtom>()},
        {"stsd", Make<CStsdAtom>()},
        {"avc1", Make<CAvc1Atom>(uint16_t{640}, uint16_t{480})},
        {"avcC", [] { return AvccOfAStream(); }},
        {"hvcC", [] { return HvccOfAStream(); }},
        {"empty hvcC", [] { return std::unique_ptr<CQtAtom>(new CHvccAtom(HEVCStreamInfo())); }},
        {"pasp", Make<CPaspAtom>(4u, 3u)},
        {"uuid", Make<CUuidAtom>(uuid, 16u, 1u)},
        {"ctts", [] { return FilledCtts(); }},
        {"co64", [] { return WidenedStco(); }},
        {"stts", [] { return FilledTables(0); }},
        {"stsc", [] { return FilledTables(1); }},
        {"stsz", [] { return FilledTables(2); }},
        {"stss", [] { return FilledTables(3); }},
        {"colr", Make<CColrAtom>(uint16_t{9}, uint16_t{16}, uint16_t{9})},
        {"hev1", Make<CHev1Atom>(uint16_t{1920}, uint16_t{1080})},
        {"hvc1", Make<CHvc1Atom>(uint16_t{1920}, uint16_t{1080})},
        {"mp4a version 0", Make<CMp4aAtom>(uint16_t{2}, uint16_t{16}, 48000u)},
        {"mp4a version 1", Make<CMp4aAtom>(uint16_t{2}, uint16_t{16}, 48000u, 1024u)},
        {"esds", Make<CEsdsAtom>(2u, 128000u, 3u, 2u)},
        {"mdhd", Make<CMdhdAtom>(1u, 2u, 3u, 4u)},
        {"smhd", Make<CSmhdAtom>()},
        {"data", Make<CDataAtom>(1u, value, size_t{5})},
        {"urat", Make<CUratAtom>()},
    };
    for (const Maker& m : makers) {
        const auto atom = m.make();
        const uint32_t payload = atom->GetSize() - 8;
        // The equalities below would also hold for an almost empty record, so the two atoms built
        // from fixtures must exceed a minimum length. The names are compared as strings because ==
        // on two char pointers compares addresses; "empty hvcC" does not match and is exempt.
        if (std::string(m.name) == "avcC" || std::string(m.name) == "hvcC") {
            EXPECT_GT(payload, 20u) << m.name;
        }
        // Sixteen guard bytes follow the payload. For the free atom of 13 the buffer has 29 bytes,
        // and bytes 13 to 28 must still be 0xA5 afterwards; an overrun of up to 16 bytes stays
        // inside the vector and is reported by the comparison.
        Bytes out(payload + 16, 0xA5);
        // Starts at a value no row expects. With 0 here, an atom with an empty payload, such as
        // "base", would pass even if it never set the length.
        uint32_t length = 0xFFFFFFFF;
        // A failure here ends the whole test, so the rows after it are not tried.
        ASSERT_EQ(atom->WritePayload(out.data(), &length).GetCode(), KTAVResult::Ok) << m.name;
        EXPECT_EQ(length, payload) << m.name;
        EXPECT_EQ(Slice(out, payload, 16), Bytes(16, 0xA5)) << m.name;
        // Serialized gives an empty vector on failure, so a failed Serialize shows up here as size
        // 0 against the total size.
        EXPECT_EQ(Serialized(*atom).size(), atom->GetTotalSize()) << m.name;
        EXPECT_EQ(atom->WritePayload(nullptr, &length).GetCode(), KTAVResult::ErrInvalidParameter) << m.name;
        EXPECT_EQ(atom->WritePayload(out.data(), nullptr).GetCode(), KTAVResult::ErrInvalidParameter) << m.name;
    }
}

}  // namespace
