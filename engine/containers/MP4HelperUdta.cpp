// MP4Helper: reading a recording's user data back.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/containers/CDataAtom.h"
#include "engine/containers/CUratAtom.h"
#include "engine/containers/MP4Helper.h"
#include "portable-core/base/KTAVAssertionFailed.h"

namespace KTAV_MP4 {

namespace {

// The text of the 'data' child of an item (or of 'VLMR'); false when there is
// none.
bool ReadItemText(MP4_ATOM_POINTER list, const char* type, std::string& text) {
    // FindChildAtom is applied twice: first for the item inside the list, then for the 'data' atom
    // inside that item.
    MP4_ATOM_POINTER data = MP4Helper::FindChildAtom(MP4Helper::FindChildAtom(list, type), "data");
    if (!data) {
        return false;
    }
    text = CDataAtom::GetText(data);
    if (text.size() != CDataAtom::GetValueSize(data)) {
        KTAVAssertionFailed();
    }
    return true;
}

}  // namespace

// Only a "VLMR" text, or the cover with coverOnly, makes the result a success. The rating and the
// 'ilst' texts are filled in along the way, so userData can hold values even when ErrNotFound
// comes back.
KTAVResult MP4Helper::ReadUdtaAtom(MP4_ATOM_POINTER udta, MP4UserData& userData, bool wantCover, bool coverOnly) {
    if (!udta) {
        KTAVAssertionFailed();
        return KTAVResult(KTAVResult::ErrNullPointer);
    }
    if (!coverOnly) {
        if (MP4_ATOM_POINTER urat = FindChildAtom(udta, "urat")) {
            int32_t r = CUratAtom::GetRating(urat);
            // A rating of 0 means unrated and becomes -1. Others are rounded to tens and capped at
            // 5: 44 gives 49 / 10 = 4, 45 gives 5, and 100 gives 10, cut to 5.
            userData.fRating = r == 0 ? -1 : std::min((r + 5) / 10, 5);
        }
    }
    MP4_ATOM_POINTER meta = FindChildAtom(udta, "meta");
    if (!meta) {
        return KTAVResult(KTAVResult::ErrNotFound);
    }
    bool found = false;
    if (!coverOnly) {
        found = ReadItemText(meta, "VLMR", userData.fCustomText);
        if (MP4_ATOM_POINTER ilst = FindChildAtom(meta, "ilst")) {
            ReadItemText(ilst, "\xA9" "nam", userData.fNameText);
            ReadItemText(ilst, "\xA9" "snm", userData.fSnmText);
            // The literal is split because a hex escape takes in every hex digit that follows:
            // joined, the 'c' would become part of the escape.
            ReadItemText(ilst, "\xA9" "cmt", userData.fCommentText);
            // The second description item is a fallback for a missing "desc"; a "desc" that is
            // present but empty still counts as read.
            if (!ReadItemText(ilst, "desc", userData.fDescriptionText)) {
                ReadItemText(ilst, "\xA9" "des", userData.fDescriptionText);
            }
        }
    }
    bool coverFound = false;
    if (wantCover) {
        MP4_ATOM_POINTER data = FindChildAtom(FindChildAtom(FindChildAtom(meta, "ilst"), "covr"), "data");
        uint64_t size = GetAtomSize(data);
        uint32_t typeWord = size >= 12 ? CQtAtom::ReadUInt32(data + 8) : 0;
        // The type word is at offset 8 and the image starts at 16. Testing size > 16 first keeps
        // size - 16 from wrapping, and the upper bound lets it fit the int32_t size field.
        if (data && (typeWord == 13 || typeWord == 14) && size > 16 && size - 16 <= INT32_MAX) {
            uint8_t* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size - 16)));
            if (copy) {
                std::memcpy(copy, data + 16, static_cast<size_t>(size - 16));
                userData.fCoverImageType = typeWord == 13 ? 2 : 1;
                // The malloc'ed copy passes to the caller, which has to release it.
                userData.fCoverImageData = copy;
                userData.fCoverImageSize = static_cast<int32_t>(size - 16);
                coverFound = true;
            }
        }
        if (coverOnly) {
            found = coverFound;
        }
    }
    if (!found) {
        return KTAVResult(KTAVResult::ErrNotFound);
    }
    return (coverFound || !wantCover) ? KTAVResult(KTAVResult::Ok) : KTAVResult(KTAVResult::OkButIncomplete);
}

}  // namespace KTAV_MP4
