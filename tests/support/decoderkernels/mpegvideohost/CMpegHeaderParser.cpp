/*
 * Parses the headers of MPEG-1 and MPEG-2 video, one unit per call, each unit beginning with its
 * start code. Each parser builds its own FieldReader, reads the fields in stream order into out
 * and returns the reader's status, so nothing is kept between calls. Damage does not stop the
 * reading as a rule: out is filled in either way, and a caller has to look at the status before
 * using it. ExtensionId looks at a unit beforehand, so that the matching extension parser can be
 * chosen.
 */
#include "tests/support/decoderkernels/mpegvideohost/CMpegHeaderParser.h"

#include <string>

namespace {

// Reads fields most significant bit first and never past the unit; a read
// beyond it gives zeros and marks the unit as too short.
class FieldReader {
public:
    // Both the unit and the trace are borrowed and must outlive the reader; trace may be null.
    FieldReader(std::span<const uint8_t> unit, MpegHeaderTrace* trace) : mUnit(unit), mTrace(trace) {}

    // Takes up to 32 bits. A null name keeps the field out of the trace.
    uint32_t Read(int count, const char* name)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t bit = 0;
            // Bit 10, for example, lies in byte 10 >> 3 = 1 and is moved down by 7 - 2 = 5.
            if (mBit < mUnit.size() * 8)
                bit = (mUnit[mBit >> 3] >> (7 - (mBit & 7))) & 1;
            else
                mShort = true;
            value = (value << 1) | bit;
            // The position advances past the end as well, so it counts the bits asked for, not
            // those present.
            ++mBit;
        }
        if (mTrace && name)
            mTrace->push_back({name, value});
        return value;
    }
    bool Flag(const char* name) { return Read(1, name) != 0; }
    // A marker bit: a 0 is damage.
    void Marker()
    {
        if (Read(1, "marker_bit") != 1)
            mBad = true;
    }
    // The start code's four bytes; the trace shows its last byte under name.
    void StartCode(const char* name)
    {
        // The prefix bytes 00 00 01 read as one number are 1. The last byte goes to the trace but
        // is not compared with the expected code, so picking the right parser is up to the caller.
        if (Read(24, nullptr) != 1)
            mBad = true;
        Read(8, name);
    }
    void Matrix(std::array<uint8_t, 64>& matrix, const char* name)
    {
        // The weights are stored in the order in which they arrive; no scan order is undone here.
        for (int k = 0; k < 64; ++k) {
            const std::string field = std::string(name) + "[" + std::to_string(k) + "]";
            matrix[size_t(k)] = uint8_t(Read(8, field.c_str()));
            if (matrix[size_t(k)] == 0)
                mBad = true;  // a weight of 0 is forbidden
        }
    }
    void Fail() { mBad = true; }
    int BitPosition() const { return int(mBit); }
    // Neither flag is ever cleared, so a unit once damaged stays so. The result does not tell a
    // short unit from a forbidden value.
    MpegHeaderStatus Status() const { return (mShort || mBad) ? MpegHeaderStatus::Damaged : MpegHeaderStatus::Ok; }

private:
    std::span<const uint8_t> mUnit;
    MpegHeaderTrace* mTrace;
    // The next bit to read, counted from the first bit of the start code.
    size_t mBit = 0;
    bool mShort = false;
    bool mBad = false;
};

// The extension start code and its identifier.
void ExtensionStart(FieldReader& r, int expectedId)
{
    r.StartCode("extension_start_code");
    // A wrong identifier marks damage only; the caller goes on to read its fields as if it had
    // matched.
    if (int(r.Read(4, "extension_start_code_identifier")) != expectedId)
        r.Fail();
}

}  // namespace

MpegHeaderStatus CMpegHeaderParser::SequenceHeader(std::span<const uint8_t> unit, MpegSequenceHeader& out,
                                                   MpegHeaderTrace* trace)
{
    FieldReader r(unit, trace);
    r.StartCode("sequence_header_code");
    // In MPEG-2 these are the low 12 bits of the size; SequenceExtension brings the two bits above
    // them.
    out.horizontalSizeValue = int(r.Read(12, "horizontal_size_value"));
    out.verticalSizeValue = int(r.Read(12, "vertical_size_value"));
    out.aspectRatioInformation = int(r.Read(4, "aspect_ratio_information"));
    out.frameRateCode = int(r.Read(4, "frame_rate_code"));
    out.bitRateValue = int(r.Read(18, "bit_rate_value"));
    r.Marker();
    out.vbvBufferSizeValue = int(r.Read(10, "vbv_buffer_size_value"));
    out.constrainedParametersFlag = r.Flag("constrained_parameters_flag");
    out.loadIntraQuantiserMatrix = r.Flag("load_intra_quantiser_matrix");
    // Without the flag the matrix in out keeps what it held before, so the flag has to be checked
    // before the matrix is used.
    if (out.loadIntraQuantiserMatrix)
        r.Matrix(out.intraQuantiserMatrix, "intra_quantiser_matrix");
    out.loadNonIntraQuantiserMatrix = r.Flag("load_non_intra_quantiser_matrix");
    if (out.loadNonIntraQuantiserMatrix)
        r.Matrix(out.nonIntraQuantiserMatrix, "non_intra_quantiser_matrix");
    // Sizes of 0, the forbidden aspect ratio 0 and frame rates 0 and 9-15 are damage.
    if (out.horizontalSizeValue == 0 || out.verticalSizeValue == 0 || out.aspectRatioInformation == 0 ||
        out.frameRateCode == 0 || out.frameRateCode > 8)
        r.Fail();
    return r.Status();
}

MpegHeaderStatus CMpegHeaderParser::GopHeader(std::span<const uint8_t> unit, MpegGopHeader& out,
                                              MpegHeaderTrace* trace)
{
    FieldReader r(unit, trace);
    r.StartCode("group_start_code");
    // The packed value is passed on whole, marker included: drop flag in bit 24, hours from bit
    // 19, minutes from 13, seconds from 6 and pictures from 0. One hour exactly is (1 << 19) + (1
    // << 12) = 528384.
    out.timeCode = r.Read(25, "time_code");
    out.closedGop = r.Flag("closed_gop");
    out.brokenLink = r.Flag("broken_link");
    // The time code's marker bit (bit 12 of the 25).
    if (((out.timeCode >> 12) & 1) == 0)
        r.Fail();
    return r.Status();
}

MpegHeaderStatus CMpegHeaderParser::PictureHeader(std::span<const uint8_t> unit, MpegPictureHeader& out,
                                                  MpegHeaderTrace* trace)
{
    FieldReader r(unit, trace);
    r.StartCode("picture_start_code");
    out.temporalReference = int(r.Read(10, "temporal_reference"));
    out.pictureCodingType = int(r.Read(3, "picture_coding_type"));
    out.vbvDelay = int(r.Read(16, "vbv_delay"));
    // P pictures (2) carry the forward fields, B pictures (3) the backward ones too. For other
    // types these members of out are left untouched.
    if (out.pictureCodingType == 2 || out.pictureCodingType == 3) {
        out.fullPelForwardVector = r.Flag("full_pel_forward_vector");
        // MPEG-2 streams hold 7 here and give the real ranges in the picture coding extension.
        out.forwardFCode = int(r.Read(3, "forward_f_code"));
        if (out.forwardFCode == 0)
            r.Fail();
    }
    if (out.pictureCodingType == 3) {
        out.fullPelBackwardVector = r.Flag("full_pel_backward_vector");
        out.backwardFCode = int(r.Read(3, "backward_f_code"));
        if (out.backwardFCode == 0)
            r.Fail();
    }
    // Each 1 announces another byte of extra information and a 0 ends the list. Past the end Read
    // gives 0, so a short unit cannot keep the loop going; the status check also leaves it early
    // after damage found further up.
    while (r.Read(1, "extra_bit_picture") == 1) {
        r.Read(8, "extra_information_picture");
        if (r.Status() == MpegHeaderStatus::Damaged)
            break;
    }
    // Only I, P and B pictures are decoded: 0 and 5-7 are reserved, 4 (D) has no kernel.
    if (out.pictureCodingType < 1 || out.pictureCodingType > 3)
        r.Fail();
    return r.Status();
}

int CMpegHeaderParser::ExtensionId(std::span<const uint8_t> unit)
{
    // The identifier is the upper half of the byte behind the four start code bytes: 0x8F there
    // gives 8. The start code itself is not checked, and a unit too short for that byte gives -1.
    return unit.size() < 5 ? -1 : unit[4] >> 4;
}

MpegHeaderStatus CMpegHeaderParser::SequenceExtension(std::span<const uint8_t> unit, MpegSequenceExtension& out,
                                                      MpegHeaderTrace* trace)
{
    FieldReader r(unit, trace);
    ExtensionStart(r, kMpegSequenceExtensionId);
    out.profileAndLevelIndication = int(r.Read(8, "profile_and_level_indication"));
    out.progressiveSequence = r.Flag("progressive_sequence");
    out.chromaFormat = int(r.Read(2, "chroma_format"));
    // These two bits go above the 12 of the sequence header: extension 1 with value 16 means 4096
    // + 16 = 4112 samples.
    out.horizontalSizeExtension = int(r.Read(2, "horizontal_size_extension"));
    out.verticalSizeExtension = int(r.Read(2, "vertical_size_extension"));
    out.bitRateExtension = int(r.Read(12, "bit_rate_extension"));
    r.Marker();
    out.vbvBufferSizeExtension = int(r.Read(8, "vbv_buffer_size_extension"));
    out.lowDelay = r.Flag("low_delay");
    out.frameRateExtensionN = int(r.Read(2, "frame_rate_extension_n"));
    out.frameRateExtensionD = int(r.Read(5, "frame_rate_extension_d"));
    if (out.chromaFormat == 0)
        r.Fail();  // reserved
    return r.Status();
}

// There is no output record: the fields are read for the trace and to check the marker and the
// length.
MpegHeaderStatus CMpegHeaderParser::SequenceDisplayExtension(std::span<const uint8_t> unit, MpegHeaderTrace* trace)
{
    FieldReader r(unit, trace);
    ExtensionStart(r, kMpegSequenceDisplayExtensionId);
    r.Read(3, "video_format");
    // The three colour bytes are present only with this flag; reading them regardless would shift
    // the display sizes by 24 bits.
    if (r.Flag("colour_description")) {
        r.Read(8, "colour_primaries");
        r.Read(8, "transfer_characteristics");
        r.Read(8, "matrix_coefficients");
    }
    r.Read(14, "display_horizontal_size");
    r.Marker();
    r.Read(14, "display_vertical_size");
    return r.Status();
}

MpegHeaderStatus CMpegHeaderParser::QuantMatrixExtension(std::span<const uint8_t> unit,
                                                         MpegQuantMatrixExtension& out, MpegHeaderTrace* trace)
{
    FieldReader r(unit, trace);
    ExtensionStart(r, kMpegQuantMatrixExtensionId);
    // The assignment inside the condition is intended: it stores the flag and tests it. Each
    // matrix directly follows its own flag, so the four pairs must stay in this order, and a
    // matrix not sent is left unchanged in out.
    if ((out.loadIntraQuantiserMatrix = r.Flag("load_intra_quantiser_matrix")))
        r.Matrix(out.intraQuantiserMatrix, "intra_quantiser_matrix");
    if ((out.loadNonIntraQuantiserMatrix = r.Flag("load_non_intra_quantiser_matrix")))
        r.Matrix(out.nonIntraQuantiserMatrix, "non_intra_quantiser_matrix");
    if ((out.loadChromaIntraQuantiserMatrix = r.Flag("load_chroma_intra_quantiser_matrix")))
        r.Matrix(out.chromaIntraQuantiserMatrix, "chroma_intra_quantiser_matrix");
    if ((out.loadChromaNonIntraQuantiserMatrix = r.Flag("load_chroma_non_intra_quantiser_matrix")))
        r.Matrix(out.chromaNonIntraQuantiserMatrix, "chroma_non_intra_quantiser_matrix");
    return r.Status();
}

MpegHeaderStatus CMpegHeaderParser::PictureCodingExtension(std::span<const uint8_t> unit,
                                                           MpegPictureCodingExtension& out,
                                                           MpegHeaderTrace* trace)
{
    FieldReader r(unit, trace);
    ExtensionStart(r, kMpegPictureCodingExtensionId);
    static const char* const fCodeNames[2][2] = {{"f_code[0][0]", "f_code[0][1]"}, {"f_code[1][0]", "f_code[1][1]"}};
    for (int s = 0; s < 2; ++s)
        for (int t = 0; t < 2; ++t) {
            // s is 0 for forward and 1 for backward vectors, t is 0 for the horizontal and 1 for
            // the vertical component.
            out.fCode[s][t] = int(r.Read(4, fCodeNames[s][t]));
            // 1-9 are vector ranges and 15 marks an unused one; 0 and 10-14 are reserved.
            if (out.fCode[s][t] == 0 || (out.fCode[s][t] > 9 && out.fCode[s][t] != 15))
                r.Fail();
        }
    out.intraDcPrecision = int(r.Read(2, "intra_dc_precision"));
    out.pictureStructure = int(r.Read(2, "picture_structure"));
    out.topFieldFirst = r.Flag("top_field_first");
    out.framePredFrameDct = r.Flag("frame_pred_frame_dct");
    out.concealmentMotionVectors = r.Flag("concealment_motion_vectors");
    out.qScaleType = r.Flag("q_scale_type");
    out.intraVlcFormat = r.Flag("intra_vlc_format");
    out.alternateScan = r.Flag("alternate_scan");
    out.repeatFirstField = r.Flag("repeat_first_field");
    out.chroma420Type = r.Flag("chroma_420_type");
    out.progressiveFrame = r.Flag("progressive_frame");
    out.compositeDisplayFlag = r.Flag("composite_display_flag");
    // These 1 + 3 + 1 + 7 + 8 = 20 bits appear in the trace alone; out keeps just the flag.
    if (out.compositeDisplayFlag) {
        r.Read(1, "v_axis");
        r.Read(3, "field_sequence");
        r.Read(1, "sub_carrier");
        r.Read(7, "burst_amplitude");
        r.Read(8, "sub_carrier_phase");
    }
    if (out.pictureStructure == 0)
        r.Fail();  // reserved
    return r.Status();
}

MpegHeaderStatus CMpegHeaderParser::SliceHeader(std::span<const uint8_t> unit, bool mpeg2, int verticalSize,
                                                MpegSliceHeader& out, MpegHeaderTrace* trace)
{
    FieldReader r(unit, trace);
    if (r.Read(24, nullptr) != 1)
        r.Fail();
    out.sliceVerticalPosition = int(r.Read(8, "slice_vertical_position"));
    // The range is checked before the extension is added, as the sum may exceed what a start code
    // byte can name.
    if (out.sliceVerticalPosition < kMpegSliceStartCodeFirst || out.sliceVerticalPosition > kMpegSliceStartCodeLast)
        r.Fail();
    // Start codes reach only row 175, which is 2800 lines, so taller MPEG-2 pictures send three
    // more bits: extension 1 with position 5 gives 128 + 5 = 133.
    if (mpeg2 && verticalSize > 2800)
        out.sliceVerticalPosition += int(r.Read(3, "slice_vertical_position_extension")) << 7;
    out.quantiserScaleCode = int(r.Read(5, "quantiser_scale_code"));
    if (out.quantiserScaleCode == 0)
        r.Fail();  // forbidden
    out.intraSlice = false;
    // This bit is read without a name because its value decides what it is: 1 makes it
    // intra_slice_flag, 0 makes it the closing extra_bit_slice. The trace entry is added by hand
    // once that is known.
    if (mpeg2 && r.Read(1, nullptr) == 1) {
        // intra_slice_flag was set: the trace shows it under its name.
        if (trace)
            trace->push_back({"intra_slice_flag", 1});
        out.intraSlice = r.Flag("intra_slice");
        r.Read(7, "reserved_bits");
        while (r.Read(1, "extra_bit_slice") == 1) {
            r.Read(8, "extra_information_slice");
            if (r.Status() == MpegHeaderStatus::Damaged)
                break;
        }
    } else {
        // Without intra_slice_flag the bit just read is the first extra_bit_slice.
        bool more = mpeg2 ? false : r.Read(1, "extra_bit_slice") == 1;
        // For MPEG-2 the 0 has already been consumed, so more is false and the loop below is
        // skipped; another read here would take a bit of the first macroblock.
        if (mpeg2 && trace)
            trace->push_back({"extra_bit_slice", 0});
        while (more) {
            r.Read(8, "extra_information_slice");
            // The next flag is read before the status is tested, so the loop ends on a 0, on a
            // short unit or on earlier damage.
            more = r.Read(1, "extra_bit_slice") == 1 && r.Status() == MpegHeaderStatus::Ok;
        }
    }
    // Counted from the start of the unit, this is where the macroblock data begins: 32 + 5 + 1 =
    // 38 for a slice without extension or extra information. In a damaged unit it may lie past the
    // end.
    out.macroblockBitOffset = r.BitPosition();
    return r.Status();
}
