#pragma once

#include <cstdint>

#include "engine/containers/CQtAtom.h"

// 'elst' (inside a track's 'edts'): one edit that presents the track's media
// from a media time on, for a duration in the movie time scale. The media
// before that time is still there, so that decoding can start on the key
// picture before it, but players do not show it.
class CElstAtom : public CQtAtom {
public:
    CElstAtom(uint32_t segmentDuration, uint32_t mediaTime);

    KTAVResult WritePayload(uint8_t* destination, uint32_t* length) override;

    // The first edit of a serialised 'elst' (version 0 or 1) that presents
    // media; a leading empty edit counts as a delay in the movie time scale.
    // False when the atom holds none or is damaged.
    static bool ReadFirstEdit(const uint8_t* elst, uint64_t& segmentDuration, int64_t& mediaTime,
                              uint64_t& emptyDuration);

    // Bytes of an 'edts' holding one such 'elst'.
    static constexpr uint32_t kEditBoxSize = 36;

private:
    uint32_t mSegmentDuration;
    uint32_t mMediaTime;
};
