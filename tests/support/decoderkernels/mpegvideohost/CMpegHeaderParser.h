#pragma once

#include "tests/support/decoderkernels/mpegvideohost/MpegVideoHeaders.h"

#include <cstdint>
#include <span>

// Parses the headers above the slice layer. Each function takes one unit:
// the bytes from its start code (00 00 01 xx) up to the next start code. A
// unit too short for its syntax, a reserved or forbidden value, or a size
// the slice kernels cannot take gives Damaged; the record then holds what was
// read. A trace, when given, receives the fields read.
class CMpegHeaderParser {
public:
    static MpegHeaderStatus SequenceHeader(std::span<const uint8_t> unit, MpegSequenceHeader& out,
                                           MpegHeaderTrace* trace = nullptr);
    static MpegHeaderStatus GopHeader(std::span<const uint8_t> unit, MpegGopHeader& out,
                                      MpegHeaderTrace* trace = nullptr);
    // mpeg1: the picture header carries the MPEG-1 vector fields for P and B
    // pictures (in MPEG-2 streams they are sent too and must say 0 and 7).
    static MpegHeaderStatus PictureHeader(std::span<const uint8_t> unit, MpegPictureHeader& out,
                                          MpegHeaderTrace* trace = nullptr);
    // The extension's identifier, or -1 when the unit is too short for one.
    static int ExtensionId(std::span<const uint8_t> unit);
    static MpegHeaderStatus SequenceExtension(std::span<const uint8_t> unit, MpegSequenceExtension& out,
                                              MpegHeaderTrace* trace = nullptr);
    static MpegHeaderStatus SequenceDisplayExtension(std::span<const uint8_t> unit,
                                                     MpegHeaderTrace* trace = nullptr);
    static MpegHeaderStatus QuantMatrixExtension(std::span<const uint8_t> unit, MpegQuantMatrixExtension& out,
                                                 MpegHeaderTrace* trace = nullptr);
    static MpegHeaderStatus PictureCodingExtension(std::span<const uint8_t> unit,
                                                   MpegPictureCodingExtension& out,
                                                   MpegHeaderTrace* trace = nullptr);
    // mpeg2: the MPEG-2 slice header (intra_slice_flag, and the vertical
    // position extension when verticalSize is above 2800).
    static MpegHeaderStatus SliceHeader(std::span<const uint8_t> unit, bool mpeg2, int verticalSize,
                                        MpegSliceHeader& out, MpegHeaderTrace* trace = nullptr);
};
