// Reading a recording's user data back: rating, metadata text, titles and
// the cover image.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/containers/CDataAtom.h"
#include "engine/containers/CMetaAtom.h"
#include "engine/containers/CUdtaAtom.h"
#include "engine/containers/MP4Helper.h"
#include "tests/engine/containers/AtomTestBytes.h"

using KTAV_MP4::MP4Helper;

namespace {

// A 'udta' with an optional 'urat' of the rating and a 'meta' from the parts.
Bytes Udta(int rating, bool meta, bool vlmr, bool ilst, uint32_t coverType) {
    // The size stays 0 until all children are appended; it is filled in at the end.
    Bytes out = Hex("00 00 00 00 'udta'");
    if (rating >= 0) {
        // The 'urat' is 16 bytes long: 8 of header, 7 zeros and the rating as the last byte. A
        // negative rating leaves the atom out.
        Bytes urat = Hex("00 00 00 10 'urat' 00 00 00 00 00 00 00");
        urat.push_back(static_cast<uint8_t>(rating));
        out.insert(out.end(), urat.begin(), urat.end());
    }
    if (meta) {
        CMetaAtom m;
        if (vlmr) {
            CQtAtom v("VLMR");
            CDataAtom d(1, reinterpret_cast<const uint8_t*>("{\"a\":1}"), 7);
            v.AddChild(&d);
            m.AddChild(&v);
        }
        if (ilst) {
            CQtAtom list("ilst");
            CQtAtom nam(CQtAtom::MakeType("\xA9" "nam", false));
            CDataAtom title(1, reinterpret_cast<const uint8_t*>("Title"), 5);
            nam.AddChild(&title);
            list.AddChild(&nam);
            // The literal is split because 'd' and 'e' are hex digits: written in one piece, the
            // escape would swallow them.
            CQtAtom des(CQtAtom::MakeType("\xA9" "des", false));
            CDataAtom text(1, reinterpret_cast<const uint8_t*>("Desc"), 4);
            des.AddChild(&text);
            list.AddChild(&des);
            // A cover type of 0 leaves the 'covr' out altogether, which differs from a 'covr'
            // holding data of an unsuitable type.
            if (coverType != 0) {
                CQtAtom covr("covr");
                CDataAtom image(coverType, reinterpret_cast<const uint8_t*>("IMG"), 3);
                covr.AddChild(&image);
                list.AddChild(&covr);
            }
            m.AddChild(&list);
        }
        Bytes metaBytes = Serialized(m);
        out.insert(out.end(), metaBytes.begin(), metaBytes.end());
    }
    CQtAtom::WriteUInt32(out.data(), static_cast<uint32_t>(out.size()));
    return out;
}

}  // namespace

TEST(MP4UserDataReader, Ratings) {
    // Stored ratings are in tenths of a star and round to the nearest star: 44 gives 4, 45 gives
    // 5. A stored 0 means no rating and reads as -1, while 4 rounds to a real 0. Large values such
    // as 255 are held at 5.
    const std::pair<int, int> cases[] = {{0, -1}, {4, 0}, {5, 1}, {44, 4}, {45, 5}, {255, 5}};
    for (auto [stored, expected] : cases) {
        Bytes udta = Udta(stored, false, false, false, 0);
        MP4UserData data;
        // A rating alone does not count as metadata found, so the code is ErrNotFound although
        // fRating has been set.
        EXPECT_EQ(MP4Helper::ReadUdtaAtom(udta.data(), data, false, false).GetCode(), KTAVResult::ErrNotFound);
        EXPECT_EQ(data.fRating, expected) << stored;
    }
}

TEST(MP4UserDataReader, Results) {
    struct Case {
        const char* name;
        bool vlmr, ilst;
        uint32_t coverType;
        bool wantCover, coverOnly;
        int code;
        int32_t coverKind;
    };
    // A cover that is wanted but absent, or of a type other than 13 or 14, lowers the result to
    // OkButIncomplete. An 'ilst' without 'VLMR' does not count as found when no cover is wanted.
    const Case cases[] = {
        {"metadata, cover not wanted", true, true, 0, false, false, KTAVResult::Ok, 0},
        {"JPEG cover", true, true, 13, true, false, KTAVResult::Ok, 2},
        {"PNG cover", true, true, 14, true, false, KTAVResult::Ok, 1},
        {"text is no cover", true, true, 1, true, false, KTAVResult::OkButIncomplete, 0},
        {"no ilst, cover wanted", true, false, 0, true, false, KTAVResult::OkButIncomplete, 0},
        {"cover only", true, true, 13, true, true, KTAVResult::Ok, 2},
        {"nothing counted", false, true, 0, false, false, KTAVResult::ErrNotFound, 0},
    };
    for (const Case& c : cases) {
        Bytes udta = Udta(-1, true, c.vlmr, c.ilst, c.coverType);
        MP4UserData data;
        // The preset text reveals whether the reader writes to the name: a cover-only read must
        // leave it alone, a full read replaces it with "Title".
        data.fNameText = "kept";
        EXPECT_EQ(MP4Helper::ReadUdtaAtom(udta.data(), data, c.wantCover, c.coverOnly).GetCode(), c.code) << c.name;
        EXPECT_EQ(data.fCoverImageType, c.coverKind) << c.name;
        if (c.coverOnly) {
            EXPECT_EQ(data.fNameText, "kept");
            EXPECT_TRUE(data.fCustomText.empty());
        } else if (c.vlmr && c.ilst) {
            EXPECT_EQ(data.fCustomText, "{\"a\":1}") << c.name;
            EXPECT_EQ(data.fNameText, "Title");
            EXPECT_EQ(data.fDescriptionText, "Desc");
        }
        // The image data passes to the caller, so each round of the loop has to release it.
        std::free(data.fCoverImageData);
    }
    MP4UserData data;
    EXPECT_EQ(MP4Helper::ReadUdtaAtom(nullptr, data, false, false).GetCode(), KTAVResult::ErrNullPointer);
}
