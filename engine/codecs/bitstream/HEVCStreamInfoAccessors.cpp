// HEVCStreamInfo: the questions about the stream and its last picture.

#include <climits>
#include <cmath>
#include <numeric>

#include "engine/codecs/bitstream/FormatString.h"
#include "engine/codecs/bitstream/HEVCNames.h"
#include "engine/codecs/bitstream/HEVCResult.h"
#include "engine/codecs/bitstream/HEVCStreamInfo.h"

namespace {

// Stands in for a value in the text forms built in this file, so a text getter has no error code
// to return. The names that come from the HEVCGet...Name functions don't pass through it.
constexpr const char* kUnknownText = "[UNKNOWN]";

int Known(bool known) { return known ? kHEVCSuccess : kHEVCErrUnknown; }

// The result is checked before the flag because after a failed query the flag says nothing about
// the stream: any code but success gives 2, whatever `yes` holds. Note the order of the answers:
// yes is 0 and no is 1, so the number must not be used as a bool.
int TriState(int result, bool yes) {
    if (result != kHEVCSuccess)
        return 2;
    return yes ? 0 : 1;
}

// Both parts must be positive because the getters divide in both directions: a duration divides by
// the time scale, a rate by the units. Passing this check rules out a zero divisor in either.
bool TimingKnown(const HEVCStreamFormat& f) { return f.FrameDurationUnits > 0 && f.FrameDurationTimeScale > 0; }

}  // namespace

int HEVCStreamInfo::GetSampleAspectRatio(int& x, int& y) const {
    // Zero or negative in either term makes the whole ratio unknown, and x and y then keep what
    // the caller had in them.
    if (SampleAspectRatioX <= 0 || SampleAspectRatioY <= 0)
        return kHEVCErrUnknown;
    x = SampleAspectRatioX;
    y = SampleAspectRatioY;
    return kHEVCSuccess;
}

int HEVCStreamInfo::GetSampleAspectRatioValue(double& value) const {
    int x = 0, y = 0;
    if (GetSampleAspectRatio(x, y) != kHEVCSuccess)
        return kHEVCErrUnknown;
    value = static_cast<double>(x) / y;
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetSampleAspectRatioText() const {
    int x = 0, y = 0;
    return GetSampleAspectRatio(x, y) == kHEVCSuccess ? FormatString("%d:%d", x, y) : kUnknownText;
}

int HEVCStreamInfo::GetDisplayAspectRatio(int& x, int& y) const {
    if (PictureWidth <= 0 || PictureHeight <= 0 || SampleAspectRatioX <= 0 || SampleAspectRatioY <= 0)
        return kHEVCErrUnknown;
    // The picture size is stretched by the sample shape, then reduced. 1440x1080 with 4:3 samples
    // gives 5760 and 3240, whose divisor 360 leaves 16:9. The products are taken in 64 bits
    // because two ints can multiply past the int range. Both are positive after the check above,
    // so the divisor is at least 1.
    const int64_t w = int64_t{PictureWidth} * SampleAspectRatioX;
    const int64_t h = int64_t{PictureHeight} * SampleAspectRatioY;
    const int64_t divisor = std::gcd(w, h);
    // A ratio that does not fit an int would be cut to a wrong one: unknown.
    if (w / divisor > INT_MAX || h / divisor > INT_MAX)
        return kHEVCErrUnknown;
    x = static_cast<int>(w / divisor);
    y = static_cast<int>(h / divisor);
    return kHEVCSuccess;
}

int HEVCStreamInfo::GetDisplayAspectRatioValue(double& value) const {
    if (PictureWidth <= 0 || PictureHeight <= 0 || SampleAspectRatioX <= 0 || SampleAspectRatioY <= 0)
        return kHEVCErrUnknown;
    // Computed in floating point from the raw values rather than through GetDisplayAspectRatio, so
    // it still answers when the reduced terms would not fit an int.
    value = (static_cast<double>(PictureWidth) * SampleAspectRatioX) /
            (static_cast<double>(PictureHeight) * SampleAspectRatioY);
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetDisplayAspectRatioText() const {
    int x = 0, y = 0;
    return GetDisplayAspectRatio(x, y) == kHEVCSuccess ? FormatString("%d:%d", x, y) : kUnknownText;
}

int HEVCStreamInfo::QueryFrameDuration90kHz(int& ticks) const {
    if (!TimingKnown(*this))
        return kHEVCErrUnknown;
    // Multiplying before dividing keeps the precision: 1001 units at a scale of 30000 give 3003
    // ticks, while dividing first would give 0. The remainder is cut off, so 1001 at 24000 gives
    // 3753, not 3753.75. Use GetFrameDurationSeconds where the fraction matters.
    const int64_t value = FrameDurationUnits * 90000 / FrameDurationTimeScale;
    // A duration that does not fit an int would be cut to a wrong one: unknown.
    if (value > INT_MAX)
        return kHEVCErrUnknown;
    ticks = static_cast<int>(value);
    return kHEVCSuccess;
}

int HEVCStreamInfo::GetFrameDuration90kHz() const {
    int ticks = 0;
    // With the error code folded into 0, a duration shorter than one tick looks the same as an
    // unknown one; QueryFrameDuration90kHz tells them apart.
    return QueryFrameDuration90kHz(ticks) == kHEVCSuccess ? ticks : 0;
}

int HEVCStreamInfo::GetFrameDurationSeconds(double& seconds) const {
    if (!TimingKnown(*this))
        return kHEVCErrUnknown;
    seconds = static_cast<double>(FrameDurationUnits) / static_cast<double>(FrameDurationTimeScale);
    return kHEVCSuccess;
}

int HEVCStreamInfo::GetFrameRate(double& rate) const {
    if (!TimingKnown(*this))
        return kHEVCErrUnknown;
    rate = static_cast<double>(FrameDurationTimeScale) / static_cast<double>(FrameDurationUnits);
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetFrameRateText() const {
    double rate = 0;
    if (GetFrameRate(rate) != kHEVCSuccess)
        return kUnknownText;
    // A rate within 0.01 of a whole number prints without decimals. 30000/1001 is about 0.03 away
    // from 30 and prints as 29.97, 24000/1001 prints as 23.98, and 25 prints as 25.
    return FormatString(std::fabs(rate - std::round(rate)) < 0.01 ? "%.0f" : "%.2f", rate);
}

int HEVCStreamInfo::GetProfileIdc(int& profile) const {
    // The output is written before the check, so an unknown profile hands -1 to the caller along
    // with the error. The colour getters and GetAudPicType do the same, while getters that return
    // early leave the output untouched.
    profile = Profile;
    return Known(Profile != -1);
}

std::string HEVCStreamInfo::GetProfileText() const { return HEVCGetProfileName(Profile); }

int HEVCStreamInfo::GetLevel(float& level) const {
    if (Level == -1)
        return kHEVCErrUnknown;
    // HEVC codes the level as thirty times its number: 93 is level 3.1 and 120 is level 4.0.
    level = static_cast<float>(Level) / 30.0f;
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetLevelText() const {
    float level = 0;
    return GetLevel(level) == kHEVCSuccess ? FormatString("%.1f", static_cast<double>(level)) : kUnknownText;
}

int HEVCStreamInfo::GetResolution(int& width, int& height) const {
    if (PictureWidth <= 0 || PictureHeight <= 0)
        return kHEVCErrUnknown;
    width = PictureWidth;
    height = PictureHeight;
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetResolutionText() const {
    int w = 0, h = 0;
    return GetResolution(w, h) == kHEVCSuccess ? FormatString("%dx%d", w, h) : kUnknownText;
}

// The luma depth stands for the whole stream here; a stream whose chroma depth differs shows that
// only through GetBitDepthChroma.
int HEVCStreamInfo::GetBitDepth(int& depth) const { return GetBitDepthLuma(depth); }

int HEVCStreamInfo::GetBitDepthLuma(int& depth) const {
    if (BitDepthY <= 0)
        return kHEVCErrUnknown;
    depth = BitDepthY;
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetBitDepthText() const { return GetBitDepthLumaText(); }

std::string HEVCStreamInfo::GetBitDepthLumaText() const {
    return BitDepthY > 0 ? FormatString("%d", BitDepthY) : kUnknownText;
}

int HEVCStreamInfo::GetBitDepthChroma(int& depth) const {
    if (BitDepthC <= 0)
        return kHEVCErrUnknown;
    depth = BitDepthC;
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetBitDepthChromaText() const {
    return BitDepthC > 0 ? FormatString("%d", BitDepthC) : kUnknownText;
}

int HEVCStreamInfo::GetLumaSamplesPerChromaSample(int& samples) const {
    // Indexed by the HEVC chroma format: monochrome, 4:2:0, 4:2:2, 4:4:4. Each entry counts luma
    // samples per sample of one chroma plane, so 4:2:0 gives 4. Monochrome succeeds with 0, which
    // a caller must not divide by.
    static constexpr int kSamples[4] = {0, 4, 2, 1};
    if (ChromaFormat < 0 || ChromaFormat > 3)
        return kHEVCErrUnknown;
    samples = kSamples[ChromaFormat];
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetChromaFormatText() const { return HEVCGetChromaFormatName(ChromaFormat); }

int HEVCStreamInfo::IsHDR(bool& hdr) const {
    // Decided by the transfer curve alone: 16 is PQ and 18 is HLG. Wide colour primaries or
    // mastering display values don't make a stream HDR here.
    hdr = TransferCharacteristics == 16 || TransferCharacteristics == 18;
    return Known(TransferCharacteristics != -1);
}

int HEVCStreamInfo::GetHDRState() const {
    bool hdr = false;
    // Kept as a separate statement: inside one call, `TriState(IsHDR(hdr), hdr)` could read the
    // flag before IsHDR has set it, since C++ leaves the order of arguments open.
    // GetFullRangeState follows the same pattern.
    const int result = IsHDR(hdr);
    return TriState(result, hdr);
}

int HEVCStreamInfo::GetTransferCharacteristics(int& value) const {
    value = TransferCharacteristics;
    return Known(TransferCharacteristics != -1);
}

std::string HEVCStreamInfo::GetTransferCharacteristicsText() const {
    return HEVCGetTransferCharacteristicsName(TransferCharacteristics);
}

int HEVCStreamInfo::GetMatrixCoefficients(int& value) const {
    value = RGBMatrixCoefficients;
    return Known(RGBMatrixCoefficients != -1);
}

std::string HEVCStreamInfo::GetMatrixCoefficientsText() const {
    return HEVCGetMatrixCoefficientsName(RGBMatrixCoefficients);
}

int HEVCStreamInfo::GetColorPrimaries(int& value) const {
    value = ColorPrimaries;
    return Known(ColorPrimaries != -1);
}

std::string HEVCStreamInfo::GetColorPrimariesText() const { return HEVCGetColourPrimariesName(ColorPrimaries); }

int HEVCStreamInfo::IsFullRange(bool& full) const {
    full = VideoFullRange == 1;
    return Known(VideoFullRange != -1);
}

int HEVCStreamInfo::GetFullRangeState() const {
    bool full = false;
    const int result = IsFullRange(full);
    return TriState(result, full);
}

std::string HEVCStreamInfo::GetRangeText() const {
    if (VideoFullRange == -1)
        return kUnknownText;
    return VideoFullRange == 1 ? "full" : "limited";
}

int HEVCStreamInfo::GetScanType() const {
    // The flags are looked at first and the SEI value only as a tie-break. A missing flag, or both
    // at 0, ends in 2 even if SourceScanType is known.
    if (ProgressiveFlag == -1 || InterlacedFlag == -1 || (ProgressiveFlag == 0 && InterlacedFlag == 0))
        return 2;
    // Exactly one kind of source is declared, so the flags settle it without the SEI value.
    if (ProgressiveFlag != InterlacedFlag)
        return InterlacedFlag == 1 ? 0 : 1;
    // Both flags are set from here on, meaning the stream may hold either kind, and the scan type
    // from the SEI message decides. Its numbering matches the answer: 0 interlaced, 1 progressive.
    if (SourceScanType == 0)
        return 0;
    if (SourceScanType == 1)
        return 1;
    return 2;
}

int HEVCStreamInfo::IsInterlaced(bool& interlaced) const {
    if (ProgressiveFlag == -1 || InterlacedFlag == -1)
        return kHEVCErrUnknown;
    // GetScanType folds this case and missing flags into the same 2, so both are separated here
    // before it is called.
    if (ProgressiveFlag == 0 && InterlacedFlag == 0)
        return kHEVCErrUnspecified;
    const int scan = GetScanType();
    // Reached only with both flags set and no 0 or 1 from the SEI message. A 2 there is an
    // explicit "unspecified"; other values, such as the initial -1, count as unknown.
    if (scan == 2)
        return SourceScanType == 2 ? kHEVCErrUnspecified : kHEVCErrUnknown;
    interlaced = scan == 0;
    return kHEVCSuccess;
}

std::string HEVCStreamInfo::GetScanTypeText() const {
    switch (GetScanType()) {
        case 0: return "i";
        case 1: return "p";
        default: return "";
    }
}

int HEVCStreamInfo::GetAudPicType(int& picType) const {
    picType = AudPicType;
    return Known(AudPicType != -1);
}

bool HEVCStreamInfo::HasBSlices() const { return BPictures > 0; }
bool HEVCStreamInfo::HasPSlices() const { return PPictures > 0; }

std::string HEVCStreamInfo::GetDescription() const {
    return FormatString("HEVC %s at %s%s %sbit (%s range) %s (%s %s)", GetResolutionText().c_str(),
                        GetFrameRateText().c_str(), GetScanTypeText().c_str(), GetBitDepthText().c_str(),
                        GetRangeText().c_str(), GetChromaFormatText().c_str(),
                        HEVCGetColourPrimariesName(ColorPrimaries),
                        HEVCGetTransferCharacteristicsName(TransferCharacteristics));
}

namespace {

// The shape of the accessors about the last picture.
template <class T>
int PictureValue(bool vcl, T value, T& out) {
    // Tested before the value because the stored picture state can outlast its picture: after a
    // parameter set, for instance, the caller gets the not-VCL code instead of old data. On either
    // failure `out` is left alone.
    if (!vcl)
        return kHEVCErrNotVcl;
    if (value == -1)
        return kHEVCErrUnknown;
    out = value;
    return kHEVCSuccess;
}

int PictureFlag(bool vcl, int value, bool& out) {
    int flag = 0;
    const int result = PictureValue(vcl, value, flag);
    if (result == kHEVCSuccess)
        out = flag != 0;
    return result;
}

int PictureState(bool vcl, int value) {
    // The starting false is never reported as "no": when PictureFlag fails and leaves it unset,
    // TriState answers 2 from the result.
    bool flag = false;
    const int result = PictureFlag(vcl, value, flag);
    return TriState(result, flag);
}

int TimeCodeValue(bool vcl, int clock, const HEVCTimeCode* codes, uint32_t& word, int16_t& frames) {
    // The clock is checked first, so a bad index gives the invalid-parameter code even after a
    // non-VCL NAL unit. The arrays passed in have four entries.
    if (clock < 0 || clock > 3)
        return kHEVCErrInvalidParameter;
    if (!vcl)
        return kHEVCErrNotVcl;
    if (!codes[clock].IsValid())
        return kHEVCErrUnknown;
    word = codes[clock].Word();
    frames = codes[clock].frames;
    return kHEVCSuccess;
}

int TimestampValue(bool vcl, int clock, const int64_t* values, int64_t& out) {
    // This must come before PictureValue: `values[clock]` is read to make the argument, before
    // PictureValue can test anything.
    if (clock < 0 || clock > 3)
        return kHEVCErrInvalidParameter;
    return PictureValue(vcl, values[clock], out);
}

}  // namespace

int HEVCStreamInfo::IsFirstSliceInPicture(bool& first) const {
    return PictureFlag(PictureStateKnown(), FirstSliceInPicture, first);
}
int HEVCStreamInfo::GetFirstSliceInPictureState() const { return PictureState(PictureStateKnown(), FirstSliceInPicture); }
int HEVCStreamInfo::IsIndependentSliceStart(bool& independent) const {
    return PictureFlag(PictureStateKnown(), StartsIndependentSlice, independent);
}
int HEVCStreamInfo::GetIndependentSliceStartState() const {
    return PictureState(PictureStateKnown(), StartsIndependentSlice);
}
int HEVCStreamInfo::IsDependentSliceSegment(bool& dependent) const {
    return PictureFlag(PictureStateKnown(), DependentSliceSegment, dependent);
}
int HEVCStreamInfo::GetDependentSliceSegmentState() const {
    return PictureState(PictureStateKnown(), DependentSliceSegment);
}
int HEVCStreamInfo::GetPictureSliceType(int& sliceType) const {
    return PictureValue(PictureStateKnown(), CurrentPictureSliceType, sliceType);
}
// Merges the not-VCL and unknown cases into -1; GetPictureSliceType keeps them apart.
int HEVCStreamInfo::GetPictureSliceTypeValue() const { return PictureStateKnown() ? CurrentPictureSliceType : -1; }
int HEVCStreamInfo::GetPicOrderCnt(int& poc) const { return PictureValue(PictureStateKnown(), CurrentPicOrderCnt, poc); }

int HEVCStreamInfo::GetPictureIndex(int& index) const {
    // Zero-based, so with no picture counted this is -1, which PictureValue already takes as
    // unknown. The limit is tested before the cast to int, which would otherwise change a larger
    // count.
    const int64_t last = PictureCount - 1;
    if (last > INT_MAX)
        return kHEVCErrUnknown;
    return PictureValue(PictureStateKnown(), static_cast<int>(last), index);
}

int HEVCStreamInfo::GetPresentationTime(int64_t& time) const {
    if (!PictureStateKnown())
        return kHEVCErrNotVcl;
    if (CurrentPicOrderCnt < 0 || FrameDurationUnits <= 0)
        return kHEVCErrUnknown;
    // The picture order count times the frame duration, in units of FrameDurationTimeScale:
    // picture 8 at 1001 units gives 8008, about 0.267 s at a scale of 30000. It follows output
    // order, unlike GetDecodeTime.
    time = CurrentPicOrderCnt * FrameDurationUnits;
    return kHEVCSuccess;
}

int HEVCStreamInfo::GetDecodeTime(int64_t& time) const {
    return PictureValue(PictureStateKnown(), CurrentDecodeTime, time);
}
int HEVCStreamInfo::GetTimeCode(uint32_t& word, int16_t& frames) const { return GetTimeCodeAt(0, word, frames); }
int HEVCStreamInfo::GetTimeCodeAt(int clock, uint32_t& word, int16_t& frames) const {
    return TimeCodeValue(PictureStateKnown(), clock, CurrentTimeCode, word, frames);
}
int HEVCStreamInfo::GetMinTimeCode(uint32_t& word, int16_t& frames) const { return GetMinTimeCodeAt(0, word, frames); }
int HEVCStreamInfo::GetMinTimeCodeAt(int clock, uint32_t& word, int16_t& frames) const {
    // The minimum is held apart from the current picture's time codes, yet it is subject to the
    // same test: after a non-VCL NAL unit it can't be read through here. GetMinClockTimestampAt
    // behaves alike.
    return TimeCodeValue(PictureStateKnown(), clock, MinTimeCode, word, frames);
}
int HEVCStreamInfo::GetClockTimestamp(int64_t& timestamp) const { return GetClockTimestampAt(0, timestamp); }
int HEVCStreamInfo::GetClockTimestampAt(int clock, int64_t& timestamp) const {
    return TimestampValue(PictureStateKnown(), clock, CurrentClockTimestamp, timestamp);
}
int HEVCStreamInfo::GetMinClockTimestamp(int64_t& timestamp) const { return GetMinClockTimestampAt(0, timestamp); }
int HEVCStreamInfo::GetMinClockTimestampAt(int clock, int64_t& timestamp) const {
    return TimestampValue(PictureStateKnown(), clock, MinClockTimestamp, timestamp);
}
