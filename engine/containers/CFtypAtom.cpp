/*
 * Builds the brand list at the head of an MP4 file. The constructor puts the major brand first in
 * the compatible list, and SetMajorBrand keeps the two in step. Each change to the list moves the
 * own size by four bytes per brand, which WritePayload relies on when it writes the whole list
 * without a bound of its own.
 */
#include "engine/containers/CFtypAtom.h"

#include <cstring>

namespace {

// The brand text, or "" for null or more than four characters.
const char* BrandText(const char* text) {
    // The limit of 5 is enough to tell a text that is too long and keeps strnlen from running on
    // through one without a terminator.
    if (text == nullptr || strnlen(text, 5) > 4)
        return "";
    return text;
}

}  // namespace

CFtypAtom::CFtypAtom(const char* majorBrand, uint32_t minorVersion)
    : CQtAtom("ftyp"), mMajorBrand(MakeType(BrandText(majorBrand), true)), mMinorVersion(minorVersion) {
    mCompatibleBrands.push_back(mMajorBrand);
    // Major brand, minor version and the first compatible brand, four bytes each.
    AddToOwnSize(12);
}

uint32_t CFtypAtom::AddCompatibleBrand(const char* brand) {
    // The size grows last, so a rejected text leaves it alone, and a refused size adds no brand.
    if (brand == nullptr || strnlen(brand, 5) > 4 || !AddToOwnSize(4))
        return 0xFFFFFFFF;
    mCompatibleBrands.push_back(MakeType(brand, true));
    return 0;
}

void CFtypAtom::SetMajorBrand(const char* brand) {
    mMajorBrand = MakeType(BrandText(brand), true);
    // After ClearChildren the list is empty, and the major brand is then not put back into it.
    if (!mCompatibleBrands.empty())
        mCompatibleBrands.front() = mMajorBrand;
}

void CFtypAtom::ClearChildren() {
    // Must run before the clear, which loses the count: three brands take 12 bytes off 28 and
    // leave 16.
    SubtractFromOwnSize(static_cast<uint32_t>(4 * mCompatibleBrands.size()));
    mCompatibleBrands.clear();
}

KTAVResult CFtypAtom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteUInt32(destination, mMajorBrand);
    WriteUInt32(destination + 4, mMinorVersion);
    uint8_t* out = destination + 8;
    for (const MP4_ATOM_TYPE brand : mCompatibleBrands) {
        WriteUInt32(out, brand);
        out += 4;
    }
    *length = static_cast<uint32_t>(out - destination);
    return KTAVResult::Ok;
}
