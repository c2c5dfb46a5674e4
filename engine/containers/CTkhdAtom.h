#pragma once

#include "engine/containers/CQtAtom.h"

// 'tkhd', version 0 (92 bytes): flags, times, track ID, duration, volume, the
// matrix and the picture size. Volume, width and height are held as doubles
// and written in 8.8 and 16.16 fixed point.
class CTkhdAtom : public CQtAtom {
public:
    // Audio: flags 00 00 07 (enabled, in movie, in preview), no picture size.
    CTkhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t trackId, uint32_t duration, double volume);
    // Video: flags 00 00 0F (also in poster), volume 0.
    CTkhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t trackId, uint32_t duration, double width,
              double height);
    // Flags 00 00 07 when not in poster, else 00 00 0F.
    CTkhdAtom(uint32_t creationTime, uint32_t modificationTime, uint32_t trackId, uint32_t duration, bool notInPoster,
              double volume, double width, double height);
    // Every field read back from a serialised 'tkhd'; fields beyond its size
    // field read 0. The object always has the 92 bytes of its own layout: own
    // size taken from a shorter size field would let the 84-byte payload run
    // past the serialised block.
    explicit CTkhdAtom(const uint8_t* atom);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // Width and height of a serialised 'tkhd'; false (and 0, 0) for a null
    // atom or one whose size field does not reach them.
    static bool GetDimensions(const uint8_t* atom, double& width, double& height);
    // Duration := the value truncated, low 32 bits; nothing for a null or too
    // short atom.
    static void SetDuration(uint8_t* atom, double duration);

private:
    void SetFixedFields(uint32_t creationTime, uint32_t modificationTime, uint32_t trackId, uint32_t duration,
                        uint8_t flags, double volume, double width, double height);

    uint8_t mVersion = 0;
    uint8_t mFlags[3] = {};
    uint32_t mCreationTime = 0;
    uint32_t mModificationTime = 0;
    uint32_t mTrackId = 0;
    uint32_t mReserved1 = 0;
    uint32_t mDuration = 0;
    uint8_t mReserved2[8] = {};
    uint16_t mLayer = 0;
    uint16_t mAlternateGroup = 0;
    double mVolume = 0;
    uint16_t mReserved3 = 0;
    uint8_t mMatrix[36] = {};
    double mWidth = 0;
    double mHeight = 0;
};
