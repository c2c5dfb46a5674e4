// The value checks after a read of "Settings.json": the engine's own checks,
// and the range of every number that the file gives.

#include "engine/settings/KTAVEngineSettings.h"

#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixEnvironmentNumber.h"
#include "portable-core/base/KTAVAssertionFailed.h"

#include <string>

namespace {

// Bounds of one number in the file, both inclusive unless aboveMinimum is set. CheckRanges hands
// the same members to the log message, so the text a user reads and the test that refused the
// value come from one place. The flag whole goes into that message alone; Holds does not look at
// it.
struct Range {
    double minimum;
    double maximum;
    bool whole;
    // The minimum itself lies outside (a frame rate above 0).
    bool aboveMinimum = false;

    // A NaN is refused, because a comparison with NaN is false, and an infinity fails one of the
    // two bounds. With {0, 240, false, true} the value 0 fails while 0.5 and 240 hold; with {-1,
    // 3, true} the value -1 itself holds.
    bool Holds(double value) const
    {
        return (aboveMinimum ? value > minimum : value >= minimum) && value <= maximum;
    }
};

constexpr Range kPictureSide{16, 16384, true};
constexpr Range kFrameRate{0, 240, false, true};
// In megabits per second: 10000 here equals the 10e9 that bounds bitrateBps and maxBitrateBps in
// the table below, which count single bits. A change to one bound belongs in the other as well.
constexpr Range kBitRateMbps{0, 10000, false, true};
// These are the numbers that kVideoScalerInfo in KTAVEngineSettingsFile.cpp spells out, from
// Unknown = -1 to IntelVPPSoftware = 3. A further algorithm needs a new maximum here, or a file
// that names it is put back to the default.
constexpr Range kScaler{-1, 3, true};
constexpr Range kDecoderType{0, 5, true};

// A number field of a record of type Root, reached through a chain of
// members: what its default is, and how to put the default back.
template <class Root>
struct Field {
    // Given as a double because it is meant for the log message; the reset below does not go
    // through it.
    double (*defaultValue)();
    void (*reset)(Root&);
};

// Builds the two functions of a Field from member pointers. The left fold applies them one after
// the other, so Members of &V::corvane and &KTAVCorvaneSettings::maxResolutionWidth become
// root.corvane.maxResolutionWidth. The chain is fixed at compile time, so a renamed or removed
// member breaks the build instead of leaving a stale row in the table.
template <class Root, auto... Members>
constexpr Field<Root> MemberField()
{
    // The lambdas must stay without captures, since only then do they convert to the plain
    // function pointers that Field stores.
    return {[] {
                // Built at the first call and kept. The default is whatever a default-constructed
                // record holds, so changing a default in the record's header changes it here too.
                static const Root defaults;
                return static_cast<double>((defaults .* ... .* Members));
            },
            [](Root& root) {
                // Copies the member in its own type, so an enumeration or a wide integer is
                // restored exactly and not by way of a double.
                static const Root defaults;
                (root .* ... .* Members) = (defaults .* ... .* Members);
            }};
}

// One row of a table: where the number stands in the file, which values it may have, and which
// field of the record it ends up in. The key and the field are tied together only by the row, so a
// new row has to name the same pair that the reader uses.
template <class Root>
struct Check {
    // The key path in the file: "corvane.maxResolution.width".
    const char* key;
    // In the unit of the key in the file, which can differ from that of the field: the timeshift
    // sizes are seconds here and durations in the record.
    Range range;
    Field<Root> field;
    // The record's reader takes JSON numbers only; TJSON readers convert
    // strings and booleans to numbers as well.
    bool numbersOnly = false;
};

using V = KTAVEngineSettingsValues;
using S = KTAVEngineSourceSettings;
using Encoder = KTAVVideoEncoderConfiguration;
using Limits = KTAVVideoEncoderBitRateLimits;

// Fixes the root to the engine's values, so that the rows of kChecks need to name only the members
// below it.
template <auto... Members>
constexpr Field<V> F()
{
    return MemberField<V, Members...>();
}

// The counterpart of F for the timeshift durations, which have no direct cast to a number of
// seconds. The defaults come from a KTAVTimeshiftSettings of its own, not from the timeshift
// member of a default-constructed root.
template <KTAVDuration KTAVTimeshiftSettings::*Member>
constexpr Field<V> Seconds()
{
    return {[] {
                static const KTAVTimeshiftSettings defaults;
                // Turns microseconds into the seconds of the file's keys: 90000000 microseconds
                // give 90.0, which can be compared with the range shown in the same message.
                return static_cast<double>((defaults.*Member).GetMicroseconds()) / 1000000.0;
            },
            [](V& values) {
                static const KTAVTimeshiftSettings defaults;
                // Takes over the duration as it is, so a default with a fraction of a second is
                // not rounded.
                values.timeshift.*Member = defaults.*Member;
            }};
}

// Where no other part of the engine gives a range, the ranges are those of a
// media tool: sides of 16 to 16384 pixels, frame rates above 0 up to 240,
// delays within 10 seconds either way, enumerations within their names.
const Check<V> kChecks[] = {
    {"primarySource.sourceDeviceType", {0, 13, true}, F<&V::primarySource, &KTAVSourceSelector::sourceDeviceType>()},
    {"primarySource.sourceUsageType", {0, 4, true}, F<&V::primarySource, &KTAVSourceSelector::sourceUsageType>()},
    {"micSource.sourceDeviceType", {0, 13, true}, F<&V::micSource, &KTAVSourceSelector::sourceDeviceType>()},
    {"micSource.sourceUsageType", {0, 4, true}, F<&V::micSource, &KTAVSourceSelector::sourceUsageType>()},
    {"videoDecoderSource.decoderTypeH264", kDecoderType,
     F<&V::videoDecoderSource, &KTAVVideoDecoderSelector::decoderTypeH264>()},
    {"videoDecoderSource.decoderTypeHEVC", kDecoderType,
     F<&V::videoDecoderSource, &KTAVVideoDecoderSelector::decoderTypeHEVC>()},
    {"maxNumberLogFiles", {1, 1000, true}, F<&V::maxNumberLogFiles>()},
    {"maxPreviewResolution.width", kPictureSide, F<&V::maxPreviewResolution, &KTCSizeInteger::width>()},
    {"maxPreviewResolution.height", kPictureSide, F<&V::maxPreviewResolution, &KTCSizeInteger::height>()},
    {"maxPreviewFramerateFps", kFrameRate, F<&V::maxPreviewFramerateFps>()},
    {"maxPreviewDuringRecordingResolution.width", kPictureSide,
     F<&V::maxPreviewDuringRecordingResolution, &KTCSizeInteger::width>()},
    {"maxPreviewDuringRecordingResolution.height", kPictureSide,
     F<&V::maxPreviewDuringRecordingResolution, &KTCSizeInteger::height>()},
    {"maxPreviewDuringRecordingFrameRateFps", kFrameRate, F<&V::maxPreviewDuringRecordingFrameRateFps>()},
    {"videoDecoderPlayer.decoderTypeH264", kDecoderType,
     F<&V::videoDecoderPlayer, &KTAVVideoDecoderSelector::decoderTypeH264>()},
    {"videoDecoderPlayer.decoderTypeHEVC", kDecoderType,
     F<&V::videoDecoderPlayer, &KTAVVideoDecoderSelector::decoderTypeHEVC>()},
    {"recording.thumbnailWidth", {480, 16384, true}, F<&V::recording, &KTAVRecordingSettings::mThumbnailWidth>()},
    {"recording.recordingQuality", {0, 1, false}, F<&V::recording, &KTAVRecordingSettings::mRecordingQuality>()},
    {"videoEncoder.encoderType", {0, 7, true}, F<&V::videoEncoder, &KTAVVideoEncoderSelector::mEncoderType>()},
    {"videoEncoderBitRateLimits.defaultospreysPlusBitrateMbps", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mDefaultOspreySPlusBitRateMbps>()},
    {"videoEncoderBitRateLimits.defaultH264BitRateMbpsAt2160p60", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mDefaultH264BitRateMbpsAt2160p60>()},
    {"videoEncoderBitRateLimits.factorForHEVC10Bit_v2", {0, 10, false, true},
     F<&V::videoEncoderBitRateLimits, &Limits::mFactorForHEVC10Bit>()},
    {"videoEncoderBitRateLimits.factorForMinimum", {0, 1, false, true},
     F<&V::videoEncoderBitRateLimits, &Limits::mFactorForMinimum>()},
    {"videoEncoderBitRateLimits.maxBitRateMbpsAt2160p60", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mMaxBitRateMbpsAt2160p60>()},
    {"videoEncoderBitRateLimits.maxBitRateMbpsAt2160p30", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mMaxBitRateMbpsAt2160p30>()},
    {"videoEncoderBitRateLimits.maxBitRateMbpsAt1440p60", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mMaxBitRateMbpsAt1440p60>()},
    {"videoEncoderBitRateLimits.maxBitRateMbpsAt1440p30", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mMaxBitRateMbpsAt1440p30>()},
    {"videoEncoderBitRateLimits.maxBitRateMbpsAt1080p60", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mMaxBitRateMbpsAt1080p60>()},
    {"videoEncoderBitRateLimits.maxBitRateMbpsAt1080p30", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mMaxBitRateMbpsAt1080p30>()},
    {"videoEncoderBitRateLimits.maxBitRateMbpsAt720p60", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mMaxBitRateMbpsAt720p60>()},
    {"videoEncoderBitRateLimits.maxBitRateMbpsAt720p30", kBitRateMbps,
     F<&V::videoEncoderBitRateLimits, &Limits::mMaxBitRateMbpsAt720p30>()},
    {"videoEncoderSettings.size.width", kPictureSide, F<&V::videoEncoderSettings, &Encoder::mWidth>()},
    {"videoEncoderSettings.size.height", kPictureSide, F<&V::videoEncoderSettings, &Encoder::mHeight>()},
    {"videoEncoderSettings.aspectRatio.width", {1, 65535, true}, F<&V::videoEncoderSettings, &Encoder::mAspectWidth>()},
    {"videoEncoderSettings.aspectRatio.height", {1, 65535, true},
     F<&V::videoEncoderSettings, &Encoder::mAspectHeight>()},
    {"videoEncoderSettings.framerateFps", kFrameRate, F<&V::videoEncoderSettings, &Encoder::mFramerateFps>()},
    {"videoEncoderSettings.compression", {0, 3, true}, F<&V::videoEncoderSettings, &Encoder::mCompression>()},
    {"videoEncoderSettings.qualityPreset", {0, 2, true}, F<&V::videoEncoderSettings, &Encoder::mQualityPreset>()},
    {"videoEncoderSettings.bitrateBps", {1000, 10e9, true}, F<&V::videoEncoderSettings, &Encoder::mBitrateBps>()},
    {"videoEncoderSettings.maxBitrateBps", {1000, 10e9, true},
     F<&V::videoEncoderSettings, &Encoder::mMaxBitrateBps>()},
    {"videoEncoderSettings.gopLength", {1, 3600, true}, F<&V::videoEncoderSettings, &Encoder::mGOPLength>()},
    {"videoEncoderSettings.gopStructure", {0, 2, true}, F<&V::videoEncoderSettings, &Encoder::mGOPStructure>()},
    {"videoEncoderSettings.profile", {0, 2, true}, F<&V::videoEncoderSettings, &Encoder::mProfile>()},
    {"videoEncoderSettings.level", {0, 255, true}, F<&V::videoEncoderSettings, &Encoder::mLevel>()},
    {"videoEncoderSettings.horizontalCropping", {0, 16384, false},
     F<&V::videoEncoderSettings, &Encoder::mHorizontalCropping>()},
    {"videoEncoderSettings.verticalCropping", {0, 16384, false},
     F<&V::videoEncoderSettings, &Encoder::mVerticalCropping>()},
    {"videoEncoderSettings.colorPrimaries", {0, 255, true}, F<&V::videoEncoderSettings, &Encoder::mColorPrimaries>()},
    {"videoEncoderSettings.videoRange", {-1, 2, true}, F<&V::videoEncoderSettings, &Encoder::mVideoRange>()},
    {"timeshift.startMode", {0, 2, true}, F<&V::timeshift, &KTAVTimeshiftSettings::mStartMode>(), true},
    {"timeshift.timeshiftSizeMinSec", {1, KTAVTimeshiftSettings::kMaxSizeSeconds, true},
     Seconds<&KTAVTimeshiftSettings::mSizeMin>(), true},
    {"timeshift.timeshiftSizeMaxSec", {1, KTAVTimeshiftSettings::kMaxSizeSeconds, true},
     Seconds<&KTAVTimeshiftSettings::mSizeMax>(), true},
    {"timeshift.timeshiftSizeSec", {1, KTAVTimeshiftSettings::kMaxSizeSeconds, true},
     Seconds<&KTAVTimeshiftSettings::mSize>(), true},
    {"corvane.maxResolution.width", kPictureSide, F<&V::corvane, &KTAVCorvaneSettings::maxResolutionWidth>(), true},
    {"corvane.maxResolution.height", kPictureSide, F<&V::corvane, &KTAVCorvaneSettings::maxResolutionHeight>(),
     true},
    {"corvane.maxFramerateFps", kFrameRate, F<&V::corvane, &KTAVCorvaneSettings::maxFramerateFps>(), true},
    {"encoderVideoScaler", kScaler, F<&V::encoderVideoScaler>()},
    {"sourceVideoScaler", kScaler, F<&V::sourceVideoScaler>()},
    {"processorAdditionalDelayMs", {-10000, 10000, true}, F<&V::processorAdditionalDelayMs>()},
    {"createProjectFile", {0, 255, true}, F<&V::createProjectFile>()},
    {"liveCommentaryAudioGain", {0, 16, false}, F<&V::liveCommentaryAudioGain>()},
};

// One element of "sources"; the device numbers as the devices take them.
const Check<S> kSourceChecks[] = {
    {"edidMode", {0, 255, true}, MemberField<S, &S::mEDIDMode>()},
    {"videoColorRange", {0, 257, true}, MemberField<S, &S::mVideoColorRange>()},
    {"audioInput", {1, 2, true}, MemberField<S, &S::mAudioInput>()},
    {"audioInputVolumeLineIn", {32, 176, true}, MemberField<S, &S::mAudioInputVolumeLineIn>()},
    {"audioInputVolumeHDMI", {25, 152, true}, MemberField<S, &S::mAudioInputVolumeHDMI>()},
    {"pictureSettings.pictureBrightness", {-10000, 10000, true},
     MemberField<S, &S::mPictureSettings, &KTAVEnginePictureSettings::mPictureBrightness>()},
    {"pictureSettings.pictureContrast", {-10000, 10000, true},
     MemberField<S, &S::mPictureSettings, &KTAVEnginePictureSettings::mPictureContrast>()},
    {"pictureSettings.pictureSaturation", {-10000, 10000, true},
     MemberField<S, &S::mPictureSettings, &KTAVEnginePictureSettings::mPictureSaturation>()},
    {"pictureSettings.pictureHue", {-10000, 10000, true},
     MemberField<S, &S::mPictureSettings, &KTAVEnginePictureSettings::mPictureHue>()},
};

// The member at a dotted key path; false when a step is missing or null.
bool FindMember(const TJSON& object, const std::string& path, TJSON& member)
{
    // Walks down one object per step. For "corvane.maxResolution.width" the dots are at 7 and 21,
    // so the steps are "corvane", "maxResolution" and "width", and start moves from 0 to 8 to 22.
    TJSON at = object;
    size_t start = 0;
    for (;;) {
        const size_t dot = path.find('.', start);
        // Tested before every step, so a number or an array in the middle of the path ends the
        // search instead of being asked for a member.
        if (!at.IsObject())
            return false;
        at = at.GetMember(path.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (!at.HasValue())
            return false;
        // No dot after this step means it was the last one, and at now holds the value sought.
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    // Written only on success; after a false return the caller's member is as it was.
    member = at;
    return true;
}

// Judges the numbers as they stand in the file, not as they arrived in the record, because a
// conversion on the way can hide a bad value: 4294967297 for "encoderVideoScaler" becomes 1 in
// ReadInt32, yet fails here against the maximum of 3. A key that is absent or null leaves its
// field alone. The prefix and the path serve the log text only.
template <class Root>
void CheckRanges(const TJSON& object, const std::string& prefix, const std::string& path,
                 const Check<Root>* begin, const Check<Root>* end, Root& root)
{
    for (const Check<Root>* check = begin; check != end; ++check) {
        TJSON member;
        if (!FindMember(object, check->key, member))
            continue;
        // For a record whose reader skips anything but numbers, a string such as "60" never
        // reached the field, so there is nothing to put back and no reason to log.
        const bool number = member.IsInt() || member.IsDouble();
        if (check->numbersOnly && !number)
            continue;
        // Read as the reader takes it: text through its number, an object or array as 0.
        if (check->range.Holds(member.GetDouble()))
            continue;
        KTAVAssertionFailed();
        // A string is shown by its content, any other value as its JSON text.
        const std::string text = member.IsString() ? member.GetString() : member.ToString(nullptr);
        NSLog("%s: %s", path.c_str(),
              PosixOutOfRangeMessage(prefix + check->key, text, check->field.defaultValue(), check->range.minimum,
                                     check->range.maximum, check->range.whole, check->range.aboveMinimum)
                  .c_str());
        // Puts back the default of the record, not the value held before the read. The other
        // fields keep what the file gave them.
        check->field.reset(root);
    }
}

} // namespace

// Expects the record as the reader filled it from this same file, since the tables look at the
// file and correct the record. Called before the reader, its corrections would be overwritten.
void KTAVEngineSettings::CheckValues(const TJSON& file, const std::string& path, KTAVEngineSettingsValues& v)
{
    // These first three checks compare values as they were read and change none of them. They run
    // before CheckRanges, which may replace some of the numbers by defaults.
    if (v.maxPreviewResolution.width < v.maxPreviewDuringRecordingResolution.width ||
        v.maxPreviewResolution.height < v.maxPreviewDuringRecordingResolution.height ||
        v.maxPreviewFramerateFps < v.maxPreviewDuringRecordingFrameRateFps)
        KTAVAssertionFailed();
    if (v.recording.mThumbnailWidth < 480)
        KTAVAssertionFailed();
    // Written as a negated "inside" test so that a NaN is caught too; "below 0 or above 1" would
    // be false for it.
    if (!(v.recording.mRecordingQuality >= 0.0 && v.recording.mRecordingQuality <= 1.0))
        KTAVAssertionFailed();

    CheckRanges(file, "", path, std::begin(kChecks), std::end(kChecks), v);
    // A file that is missing or holds no object gives an empty value here, which is no array, and
    // the method ends.
    const TJSON sources = file.IsObject() ? file.GetMember("sources") : TJSON();
    if (!sources.IsArray())
        return;
    // The reader appends one entry for every element, in order.
    for (int i = 0; i < sources.GetCount() && static_cast<size_t>(i) < v.sources.size(); ++i)
        CheckRanges(sources.GetElement(i), "sources[" + std::to_string(i) + "].", path, std::begin(kSourceChecks),
                    std::end(kSourceChecks), v.sources[static_cast<size_t>(i)]);
}
