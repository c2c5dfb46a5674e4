#pragma once

#include <vector>

#include "engine/containers/CQtAtom.h"

// 'ftyp': major brand, minor version and the compatible brands in the order
// added; the list starts with the major brand. Brand texts longer than four
// characters (or null) count as empty; brands are padded with spaces.
class CFtypAtom : public CQtAtom {
public:
    CFtypAtom(const char* majorBrand, uint32_t minorVersion);

    // 0, or 0xFFFFFFFF (nothing changed) for a null or too long text.
    uint32_t AddCompatibleBrand(const char* brand);
    // Sets the major brand and replaces the first compatible brand.
    void SetMajorBrand(const char* brand);

    // Removes every compatible brand (own size back to 16).
    void ClearChildren() override;
    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

private:
    MP4_ATOM_TYPE mMajorBrand;
    uint32_t mMinorVersion;
    std::vector<MP4_ATOM_TYPE> mCompatibleBrands;
};
