/*
 * Writes the fixed part of the H.264 sample entry. The constructor reserves the same constant that
 * WritePayload reports, so the atom's size and the bytes written agree.
 */
#include "engine/containers/CAvc1Atom.h"

#include "engine/containers/MP4VisualSampleEntry.h"

CAvc1Atom::CAvc1Atom(uint16_t width, uint16_t height) : CQtAtom("avc1"), mWidth(width), mHeight(height) {
    AddToOwnSize(kMP4VisualSampleEntrySize);
}

KTAVResult CAvc1Atom::WritePayload(uint8_t* destination, uint32_t* length) {
    if (destination == nullptr || length == nullptr)
        return KTAVResult::ErrInvalidParameter;
    WriteMP4VisualSampleEntry(destination, mWidth, mHeight, "H.264/AVC");
    *length = kMP4VisualSampleEntrySize;
    return KTAVResult::Ok;
}
