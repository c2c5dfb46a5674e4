#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "portable-core/imageconversion/CImageBufferSpec.h"
#include "portable-core/imageconversion/CImageRect.h"
#include "portable-core/imageconversion/CImageTraits.h"

// An image whose every plane sits in a mapping of its own, the plane's last
// byte (as the traits size the plane) right before a page without access, so
// that reading or writing one byte past a plane faults.
//
// A requested start offset (the plane address modulo 16) that the plane's
// size does not meet leaves 1 to 15 slack bytes between the plane's end and
// its guard page; those bytes are poisoned and checked like the rest.
class CGuardPagedImage {
public:
    static constexpr uint8_t kPoison = 0xA5;

    struct Options {
        // Every plane's address modulo 16, or -1 to end each plane exactly at
        // its guard page whatever its start.
        int mStartOffsetMod16 = -1;
        // Full-resolution pixels added to every plane's row length.
        int mRowPadding = 0;
    };

    // The traits' own sizes, with the row padding stored in the plane row
    // lengths (or the forced row length when the traits force one).
    explicit CGuardPagedImage(const CImageTraits& traits);
    CGuardPagedImage(const CImageTraits& traits, const Options& options);
    ~CGuardPagedImage();
    CGuardPagedImage(const CGuardPagedImage&) = delete;
    CGuardPagedImage& operator=(const CGuardPagedImage&) = delete;

    CImageBufferSpec& GetSpec() { return mSpec; }
    const CImageBufferSpec& GetSpec() const { return mSpec; }
    uint8_t* GetPlane(int plane) const { return mPlanes[plane].start; }
    size_t GetPlaneSize(int plane) const { return mPlanes[plane].size; }
    size_t GetSlackSize(int plane) const { return mPlanes[plane].slack; }

    // Every accessible byte of every mapping becomes kPoison.
    void Poison();
    // Fills every plane with bytes from a generator seeded by seed.
    void FillRandom(uint32_t seed);
    // Restores the buffer's plane pointers and traits (after a crop).
    void ResetSpec() { mSpec = mOriginalSpec; }

    // The bytes outside the target rectangle (full-resolution pixels, each
    // plane's elements that the rectangle touches count as inside) that lost
    // their poison: before a plane, in it, or in its slack. The description
    // is empty when there are none.
    size_t CountLostPoison(const CImageRect& target) const;
    std::string DescribeLostPoison(const CImageRect& target) const;
    // The same with nothing allowed to change.
    std::string DescribeLostPoison() const;
    // The same as DescribeLostPoison(target) for planes in the tiled 64x16
    // layout: a byte's pixel is where the tiles put it (tiles of 64 bytes by
    // 16 rows, left to right in bands of 16 row lengths), not its linear row
    // and column.
    std::string DescribeLostPoisonInTiles64x16(const CImageRect& target) const;

private:
    struct Plane {
        uint8_t* mapping = nullptr;
        size_t mappingSize = 0;
        size_t accessibleSize = 0;
        uint8_t* start = nullptr;
        size_t size = 0;
        size_t slack = 0;
    };

    void Map(const Options& options);
    size_t Visit(const CImageRect* target, std::string* description, bool tiled = false) const;

    CImageBufferSpec mSpec;
    CImageBufferSpec mOriginalSpec;
    Plane mPlanes[4];
};
