/*
 * Pins the engine's shared constants in two ways: by value, against literals written out here, and
 * by place, against the source text of the headers that declare them. The first tests compare
 * selected texts, derived texts, durations and a resolution, and look up two properties in the
 * list KTAVObject publishes. The last test walks a table of groups, one per header, checks each
 * text and compares the identifiers that DeclaredConstants finds in the header with the table's
 * order. It reads the headers at run time, so the source tree has to be present where the test
 * runs.
 */
#include "engine/buffers/KTAVConstantsAudioFormats.h"
#include "engine/core/KTAVConstants.h"
#include "engine/core/KTAVObject.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A sample of texts with unusual spelling, punctuation or capitals, repeated as literals so that
// an edit to a constant is noticed. The literals must not be built from the constants, or both
// sides would change together.
TEST(KTAVConstantsTest, SelectedTextsAreExact)
{
    // The first member is a reference, so the pairs refer to the constants themselves and no
    // string is copied. The second is a literal; comparing it with a std::string compares
    // characters, not addresses.
    const std::pair<const std::string&, const char*> cases[] = {
        {kKTAVRecordingFilePrefix, "Recording_"},
        {kKTAVTidebankSubtrackFilePart, "_Tidebank_Subtrack_"},
        {kKTAVMatchAllFilePattern, "*.*"},
        {kKTAVExtensionFCPXML, ".fcpxml"},
        {kKTAVVideoDecoderTypeDescription, "KTAVVideoDecoderType { Unknown, MainConcept, Intel, NVIDIA, AMD, LAV }"},
        {kKTAVPropCommonObserver, "Common Observer"},
        {kKTAVCmdDumpPinStatistics, "(Cmd) Dump Pin Statistics"},
        {kKTAVPropDeviceUSBConnectionValid, "Device USB connection valid"},
        {kKTAVPropDeviceAudioVolumeLineIn, "Device Audio Volume Line-In (32 - 176, 128 = 0dB)"},
        {kKTAVPropCorvaneDumpBuffersCMD, "Corvane DumpBuffers CMD"},
        {kKTAVPropMaxAllowedTimestampGapMs, "Max. allowed timestamp gap (ms)"},
        {kKTAVPropDecoderAllowCUDATransfer, "Decoder: Allow CUDA Transfer"},
        {kKTAVRecordingTypeMPEGTS, "MPEGTS"},
        {kKTAVPropPinOutput2ConnectedTo, "Pin Output 2 Connected to"},
        {kKTAVMakerLongName, "Velmora Systems"},
        {kKTAVSettingsFileName, "Settings.json"},
        {kKTAVMetadataNoMetaData, "NoMetaData"},
        {kKTAVDeviceModelOspreySPlus, "Osprey S+"},
    };
    // No name is attached to a failure here, but the two differing texts are printed and identify
    // the row. The loop goes on after a mismatch, so one run reports all wrong rows.
    for (const auto& [constant, text] : cases)
        EXPECT_EQ(constant, text);
}

// Checks relations between constants as well as their texts: one built from another, and pairs
// that must stay equal although they have separate names.
TEST(KTAVConstantsTest, DerivedAndRepeatedTexts)
{
    // The expected text is joined from the base constant at run time, so renaming the base alone
    // makes this fail. The next check uses a literal instead, which fixes the base text too.
    EXPECT_EQ(kKTAVPropVideoDecoderH264, kKTAVPropVideoDecoder + " (H.264)");
    EXPECT_EQ(kKTAVPropVideoDecoderHEVC, "Video Decoder (HEVC)");
    EXPECT_EQ(kKTAVLogFileName, "Trace.log");
    // The log extension exists under two names, in the log file group and in the file name group.
    // Changing one without the other would let code that uses different names disagree on the same
    // files.
    EXPECT_EQ(kKTAVLogFileExtension, kKTAVExtensionLog);
    // Two identifiers carry the text "Device Name". Wherever a property is looked up by its text
    // they are one and the same key, so a single property list cannot hold them as two properties.
    EXPECT_EQ(kKTAVPropDeviceName, kKTAVPropDeviceDescriptionName);
    EXPECT_TRUE(kKTAVEmptyText.empty());
    // Guards the lower-case "connection valid". The comparison is case-sensitive, so tidying the
    // capitals to match the neighbouring names would change the key.
    EXPECT_NE(kKTAVPropDeviceUSBConnectionValid, "Device USB Connection Valid");
}

// Constants that are objects rather than texts are checked through their accessors; in the
// vocabulary table further down they appear by name alone, so their values are pinned here.
TEST(KTAVConstantsTest, ValueConstants)
{
    // One minute is 60 × 1,000,000 microseconds. Checking in the smallest unit used here would
    // expose a factor slip between seconds and milliseconds.
    EXPECT_EQ(kKTAVDurationOneMinute.GetMicroseconds(), 60000000);
    EXPECT_EQ(kKTAVDurationTwoMinutes.GetMicroseconds(), 120000000);
    // Fixes the text form as well as the numbers: width first, a lower-case x and no spaces.
    EXPECT_EQ(kKTAVDefaultMaximumPreviewResolution.ToString(), "3840x2160");
}

// The property list is asked of the class, without an object, so this covers what KTAVObject
// declares for itself and not what a particular instance holds.
TEST(KTAVConstantsTest, EveryEngineObjectDeclaresItsIdentity)
{
    const KVCMap* map = KTAVObject::GetPropertyList();
    // ASSERT rather than EXPECT: if a key is missing, the test ends here instead of going on to
    // look up an entry that does not exist. Both keys are checked before the first lookup.
    ASSERT_EQ(map->count(kKTAVPropObjectID), 1u);
    ASSERT_EQ(map->count(kKTAVPropFriendlyName), 1u);
    EXPECT_EQ(map->at(kKTAVPropObjectID)->GetType(), KVCPropertyTypeString);
    // The identity may be read but not set, while the friendly name below must stay writable.
    // Swapping the two access modes would pass a test that merely checked for presence.
    EXPECT_EQ(map->at(kKTAVPropObjectID)->GetAccess(), KVCPropertyAccessReadOnly);
    EXPECT_EQ(map->at(kKTAVPropFriendlyName)->GetAccess(), KVCPropertyAccessReadWrite);
}

// One declared constant: its identifier, the constant itself when it is a
// text, and the text it must hold.
struct VocabularyEntry {
    // The identifier as spelled in the source, which is compared with the names found in the
    // header and also labels a failure.
    const char* name;
    // Points at the constant itself, which has static lifetime, so nothing is copied. Null marks a
    // constant that is not a text; the loop must test this before it reads through it.
    const std::string* constant;
    // Null together with the pointer above for a constant that is not a text, so the two members
    // are either both set or both null.
    const char* text;
};

// The # turns the argument into its name, and & takes the address of the same constant, so name
// and value cannot come from different constants. A text constant that is renamed or removed stops
// the build here. Commas inside the quoted text do not split the arguments, which the decoder type
// description relies on. Both macros are undefined after the last test.
#define TEXT(constant, text) VocabularyEntry{#constant, &constant, text}
// Uses the argument as a name and nothing more: the constant is not referred to, so a misspelt one
// still compiles. It is the comparison with the header's declarations that catches it.
#define VALUE(constant) VocabularyEntry{#constant, nullptr, nullptr}

// Ties one header to the full list of constants it is expected to declare.
struct VocabularyGroup {
    // A path relative to the source root, with forward slashes; DeclaredConstants puts the root in
    // front of it.
    const char* header;
    // The order matters: it has to follow the declarations in the header from top to bottom,
    // because the lists are compared position by position.
    std::vector<VocabularyEntry> entries;
};

// The identifiers a header declares as constants, in declaration order.
std::vector<std::string> DeclaredConstants(const std::string& header)
{
    // PONTARO_SOURCE_DIR has to come from the build as the root of the source tree. If the file
    // cannot be opened, there is no error here: the text stays empty, no names are found, and the
    // comparison fails in the caller because no group is empty.
    std::ifstream file(std::string(PONTARO_SOURCE_DIR) + "/" + header);
    std::stringstream content;
    content << file.rdbuf();
    // The copy needs a name and has to outlive the loop, because the regex iterators keep pointing
    // into it. Passing content.str() to them directly would leave them on a destroyed temporary.
    const std::string text = content.str();
    // Matches static, then const or constexpr, then a type made of word characters and colons,
    // then the name, which is captured. For "static const std::string kName(" it yields kName. A
    // type with a star, a reference or template brackets does not fit this pattern. The search
    // runs over raw text, so a declaration inside a comment counts too, and one broken across
    // lines still matches. The expression is compiled once, on the first call.
    static const std::regex kDeclaration(R"(static\s+(?:const|constexpr)\s+[\w:]+\s+(\w+))");
    std::vector<std::string> names;
    // The iterator moves from left to right through matches that do not overlap, so the names come
    // out in declaration order. Group 1 is the captured name; it is copied into the vector and
    // does not depend on the text afterwards. A default-constructed iterator marks the end.
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kDeclaration); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

// Every group holds its constants in their order and nothing else: the
// names a single class declares live in that class's header, so a file that
// takes a group gets exactly that group's constants.
TEST(KTAVConstantsTest, EachGroupDeclaresExactlyItsVocabularyInOrder)
{
    // A constant added to one of these headers needs a row at the same position here, and the
    // total at the end raised by one. TEXT is for strings, whose value is then checked as well;
    // VALUE is for other types. Moving a constant between headers means moving its row, while the
    // total stays the same.
    const std::vector<VocabularyGroup> groups = {
        {"engine/core/KTAVConstantsFileNames.h",
         {
             TEXT(kKTAVRecordingFilePrefix, "Recording_"),
             TEXT(kKTAVSubtrackFilePrefix, "Subtrack_"),
             TEXT(kKTAVTidebankSubtrackFilePart, "_Tidebank_Subtrack_"),
             TEXT(kKTAVTidebankFilePart, "_Tidebank"),
             TEXT(kKTAVSourceCopyFilePart, "_SourceCopy"),
             TEXT(kKTAVMatchAllFilePattern, "*.*"),
             TEXT(kKTAVExtensionJSON, ".json"),
             TEXT(kKTAVExtensionTmp, ".tmp"),
             TEXT(kKTAVExtensionLog, ".log"),
             TEXT(kKTAVExtensionMP4, ".mp4"),
             TEXT(kKTAVExtensionMPA, ".mpa"),
             TEXT(kKTAVExtensionMPV, ".mpv"),
             TEXT(kKTAVExtensionM4A, ".m4a"),
             TEXT(kKTAVExtensionM4V, ".m4v"),
             TEXT(kKTAVExtensionTS, ".ts"),
             TEXT(kKTAVExtensionPNG, ".png"),
             TEXT(kKTAVExtensionJPG, ".jpg"),
             TEXT(kKTAVExtensionJPEG, ".jpeg"),
             TEXT(kKTAVExtensionGIF, ".gif"),
             TEXT(kKTAVExtensionFCPXML, ".fcpxml"),
             TEXT(kKTAVExtensionAAF, ".aaf"),
             TEXT(kKTAVVideoDecoderTypeDescription, "KTAVVideoDecoderType { Unknown, MainConcept, Intel, NVIDIA, AMD, LAV }"),
         }},
        {"engine/core/KTAVConstantsCommonObserver.h",
         {
             TEXT(kKTAVPropCommonObserver, "Common Observer"),
         }},
        {"engine/core/KTAVConstantsProperties.h",
         {
             TEXT(kKTAVPropFriendlyName, "Friendly Name"),
             TEXT(kKTAVPropObjectID, "Object ID"),
             TEXT(kKTAVPropDeviceName, "Device Name"),
             TEXT(kKTAVCmdDumpPinStatistics, "(Cmd) Dump Pin Statistics"),
             TEXT(kKTAVCmdResetPinStatistics, "(Cmd) Reset Pin Statistics"),
             TEXT(kKTAVPropUnitPauseState, "Unit Pause State"),
             TEXT(kKTAVPropUnitIgnoreInput, "Unit Ignore Input"),
             TEXT(kKTAVPropGPUName, "GPU Name"),
             TEXT(kKTAVPropGPUID, "GPU ID"),
             TEXT(kKTAVPropHasWorkingSource, "Has Working Source"),
             TEXT(kKTAVPropVideoSize, "Video Size"),
             TEXT(kKTAVPropVideoFramerateFps, "Video Framerate (fps)"),
             TEXT(kKTAVPropVideo10BitProcessing, "Video 10-bit processing"),
             TEXT(kKTAVPropAudioBufferSizeMs, "Audio Buffer Size (ms)"),
             TEXT(kKTAVPropAudioBufferSizeFrames, "Audio Buffer Size (frames)"),
             TEXT(kKTAVPropUnitVerboseLogging, "Unit Verbose Logging"),
             TEXT(kKTAVPropUnitPreserveBuffer, "Unit Preserve Buffer"),
             TEXT(kKTAVPropFilePath, "File Path"),
             TEXT(kKTAVPropFileName, "File Name"),
             TEXT(kKTAVPropIsLibraryDirty, "Is Library Dirty"),
             TEXT(kKTAVPropIsForTimeshift, "Is For Timeshift"),
             TEXT(kKTAVCmdReinitUnit, "(Cmd) Reinit Unit"),
             TEXT(kKTAVCmdRequestScreenshot, "(Cmd) Request Screenshot"),
             TEXT(kKTAVCmdRequestScreenshotName, "(Cmd) Request Screenshot Name"),
             TEXT(kKTAVCmdResetTimeBase, "(Cmd) Reset Time Base"),
             TEXT(kKTAVCmdShowPropertyPage, "(Cmd) Show property page"),
             TEXT(kKTAVPropReadyForHDRRecordings, "Ready For HDR Recordings"),
             TEXT(kKTAVPropSourceStartTimeUsec, "Source Start Time (usec)"),
             TEXT(kKTAVPropTimestampWatchdog, "Timestamp Watchdog"),
             TEXT(kKTAVPropOutputPinQueueSize, "Output Pin Queue Size"),
             TEXT(kKTAVPropSourceAudioDelayMs, "Source Audio Delay (ms)"),
             TEXT(kKTAVPropSourceMuteAudio, "Source Mute Audio"),
             TEXT(kKTAVPropSourceAudioGain, "Source Audio Gain"),
             TEXT(kKTAVPropSourceMuteVideo, "Source Mute Video"),
             TEXT(kKTAVPropSourceEnableSourceCopy, "Source Enable Source Copy"),
             TEXT(kKTAVPropTestSignalVideoType, "Test Signal Video type"),
             TEXT(kKTAVPropTestSignalFrequencyHz, "Test Signal Frequency (Hz)"),
             TEXT(kKTAVPropTestSignalFramerateFps, "Test Signal Framerate (fps)"),
             TEXT(kKTAVPropTestSignalVideoSize, "Test Signal Video Size"),
             TEXT(kKTAVPropTestRingbufferForAudio, "Test Ringbuffer for Audio"),
             TEXT(kKTAVPropTestSignalCompression, "Test Signal Compression"),
             TEXT(kKTAVPropPreviewIsLive, "Preview Is Live"),
             TEXT(kKTAVPropMinimumPositionUsec, "Minimum Position (usec)"),
             TEXT(kKTAVPropCurrentPositionUsec, "Current Position (usec)"),
             TEXT(kKTAVPropMaximumPositionUsec, "Maximum Position (usec)"),
             TEXT(kKTAVPropFileDurationUsec, "File Duration (usec)"),
             TEXT(kKTAVPropVideoDecoder, "Video Decoder"),
             TEXT(kKTAVPropVideoDecoderH264, "Video Decoder (H.264)"),
             TEXT(kKTAVPropVideoDecoderHEVC, "Video Decoder (HEVC)"),
             TEXT(kKTAVPropScrubbingMode, "Scrubbing Mode"),
             TEXT(kKTAVPropScalerEnabled, "Scaler Enabled"),
             TEXT(kKTAVPropScalerResolution, "Scaler Resolution"),
             TEXT(kKTAVPropScalerHighQuality, "Scaler High Quality"),
             TEXT(kKTAVPropUseSWColorSpaceConversion, "Use SW Color Space Conversion"),
             TEXT(kKTAVPropDeviceIndex, "Device Index"),
             TEXT(kKTAVPropDeviceDescription, "Device Description"),
             TEXT(kKTAVPropDevicePath, "Device Path"),
             TEXT(kKTAVPropDeviceHardwareId, "Device Hardware Id"),
             TEXT(kKTAVPropDeviceDescriptionName, "Device Name"),
             TEXT(kKTAVPropDevicePresent, "Device Present"),
             TEXT(kKTAVPropDeviceType, "Device Type"),
             TEXT(kKTAVPropDeviceObserverChange, "Device Observer Change"),
             TEXT(kKTAVPropDeviceObserverChangeInternal, "Device Observer Change (internal)"),
             TEXT(kKTAVPropSourceSupportsInterlacedFormats, "Source: Supports Interlaced Formats"),
             TEXT(kKTAVPropSourceSupportsPictureSettings, "Source: Supports Picture Settings"),
             TEXT(kKTAVPropSourceSupports10BitVideo, "Source: Supports 10 bit Video"),
             TEXT(kKTAVPropSourceSupportsHDRAsInput, "Source: Supports HDR as Input"),
             TEXT(kKTAVPropSourceSupportsHDRRecording, "Source: Supports HDR Recording"),
             TEXT(kKTAVPropSourceSupportsHDRTonemapping, "Source: Supports HDR Tonemapping"),
             TEXT(kKTAVPropSourceAllowHDRModeChange, "Source: Allow HDR Mode Change"),
             TEXT(kKTAVPropSourceRequiresFirmwareUpdateForHDR, "Source: Requires Firmware Update for HDR"),
             TEXT(kKTAVPropSourceIsFirmwareUpdatePossible, "Source: Is Firmware Update Possible"),
             TEXT(kKTAVPropSourceExistsAnyHiddenFirmwareUpdate, "Source: Exists any hidden Firmware Update"),
             TEXT(kKTAVPropSourceIntervalHDRHysteresisMsec, "Source: Interval HDR Hysteresis (msec)"),
             TEXT(kKTAVPropVideoIsHDR, "Video: Is HDR"),
             TEXT(kKTAVPropSourceIsSupportedResolution, "Source: Is Supported Resolution"),
             TEXT(kKTAVPropDeviceSignalState, "Device Signal State"),
             TEXT(kKTAVPropDeviceFirmwareVersionString, "Device Firmware Version String"),
             TEXT(kKTAVPropDeviceSoftwareLock, "Device Software Lock"),
             TEXT(kKTAVPropDeviceEnableNoSignalLogo, "Device Enable No Signal Logo"),
             TEXT(kKTAVPropDeviceSignalResolution, "Device Signal Resolution"),
             TEXT(kKTAVPropDeviceSignalFrameRate, "Device Signal Frame Rate"),
             TEXT(kKTAVPropDeviceSignalInterlacedMode, "Device Signal Interlaced Mode"),
             TEXT(kKTAVPropDeviceSignalHDCPInfo, "Device Signal HDCP Info"),
             TEXT(kKTAVPropDeviceHDCPOutputEnable, "Device HDCP Output Enable"),
             TEXT(kKTAVPropDeviceSupportsVideoColorRange, "Device Supports Video Color Range"),
             TEXT(kKTAVPropDeviceVideoColorRange, "Device Video Color Range"),
             TEXT(kKTAVPropDeviceVideoScaler, "Device Video Scaler"),
             TEXT(kKTAVPropDeviceAvailableAudioInputs, "Device Available Audio Inputs"),
             TEXT(kKTAVPropDeviceAudioInput, "Device Audio Input"),
             TEXT(kKTAVPropDeviceAudioFrameOutputSize, "Device Audio Frame OutputSize"),
             TEXT(kKTAVPropDeviceAudioVolumeLineIn, "Device Audio Volume Line-In (32 - 176, 128 = 0dB)"),
             TEXT(kKTAVPropDeviceAudioVolumeHDMI, "Device Audio Volume HDMI (25 - 152, 128 = 0dB)"),
             TEXT(kKTAVPropDeviceResolution, "Device Resolution"),
             TEXT(kKTAVPropDevicePreferredFourCC, "Device Preferred FourCC"),
             TEXT(kKTAVPropDeviceFourCC, "Device FourCC"),
             TEXT(kKTAVPropDevice10BitMode, "Device 10-bit mode"),
             TEXT(kKTAVPropDeviceEDID, "Device EDID"),
             TEXT(kKTAVPropDeviceSupportsCustomEDID, "Device Supports Custom EDID"),
             TEXT(kKTAVPropDeviceHideDisplayEDID, "Device Hide Display EDID"),
             TEXT(kKTAVPropDeviceHideEDIDMode, "Device Hide EDID Mode"),
             TEXT(kKTAVPropDeviceSupportsEDIDMode, "Device Supports EDID Mode"),
             TEXT(kKTAVPropDeviceEDIDMode, "Device EDID Mode"),
             TEXT(kKTAVPropDeviceEDIDValid, "Device EDID Valid"),
             TEXT(kKTAVPropDeviceEDIDHDREnabled, "Device EDID HDR Enabled"),
             TEXT(kKTAVPropDeviceRequiresReboot, "Device Requires Reboot"),
             TEXT(kKTAVPropDeviceMaxFrameRate, "Device Max Frame Rate"),
             TEXT(kKTAVPropDevicePictureBrightness, "Device Picture Brightness"),
             TEXT(kKTAVPropDevicePictureContrast, "Device Picture Contrast"),
             TEXT(kKTAVPropDevicePictureSaturation, "Device Picture Saturation"),
             TEXT(kKTAVPropDevicePictureHue, "Device Picture Hue"),
             TEXT(kKTAVPropDeviceUSBPipeMode, "Device USB Pipe Mode"),
             TEXT(kKTAVPropDeviceUSBConnectionValid, "Device USB connection valid"),
             TEXT(kKTAVPropDeviceError, "Device Error"),
             TEXT(kKTAVPropDeviceUSBPipeModeSupportsSwitching, "Device USB Pipe Mode Supports switching"),
             TEXT(kKTAVPropDeviceUSBConnectionOnProblematicController, "Device USB connection on problematic controller"),
             TEXT(kKTAVPropDeviceHDRToneMapping, "Device HDR Tone Mapping"),
             TEXT(kKTAVPropDeviceHDRToneMappingOnClose, "Device HDR Tone Mapping (on Close)"),
             TEXT(kKTAVPropDeviceHDRToneMappingAlwaysDeactivated, "Device HDR Tone Mapping Always Deactivated"),
             TEXT(kKTAVPropDeviceLastNotificationMessage, "Device Last Notification Message"),
             TEXT(kKTAVPropDeviceVideoColorSpace, "Device Video Color Space"),
             TEXT(kKTAVPropDeviceVideoIsCorrectColorSpace, "Device Video: Is Correct Color Space"),
             TEXT(kKTAVPropDeviceIsUpdating, "Device Is Updating"),
             TEXT(kKTAVPropDeviceSourceProductDescriptionInfoManufacturer, "Device Source Product Description Info Manufacturer"),
             TEXT(kKTAVPropDeviceSourceProductDescriptionInfoDescription, "Device Source Product Description Info Description"),
             TEXT(kKTAVPropDeviceSourceProductDescriptionInfoType, "Device Source Product Description Info Type"),
             TEXT(kKTAVPropUseSoftwareEncoder, "Use Software Encoder"),
             TEXT(kKTAVPropRecordingFullPath, "Recording Full Path"),
             TEXT(kKTAVPropRecordingPath, "Recording Path"),
             TEXT(kKTAVPropRecordingFileName, "Recording File Name"),
             TEXT(kKTAVPropRecordingSession, "Recording Session"),
             TEXT(kKTAVPropRecordingMain, "Recording Main"),
             TEXT(kKTAVPropRecordingType, "Recording Type"),
             TEXT(kKTAVRecordingTypeMP4, "MP4"),
             TEXT(kKTAVRecordingTypeMPEGTS, "MPEGTS"),
             TEXT(kKTAVPropRecordingThumbnailPath, "Recording Thumbnail Path"),
             TEXT(kKTAVPropTrackSelection, "Track Selection"),
             TEXT(kKTAVPropClipNumber, "Clip Number"),
             TEXT(kKTAVPropClipStartTime, "Clip Start Time"),
             TEXT(kKTAVPropRecordingVideoCodec, "Recording Video Codec"),
             TEXT(kKTAVPropRecordingAudioCodec, "Recording Audio Codec"),
             TEXT(kKTAVPropRecordingEnableGOPCache, "Recording Enable GOPCache"),
             TEXT(kKTAVPropRecordingEnableRecording, "Recording Enable Recording"),
             TEXT(kKTAVPropRecordingEnableMultiplexer, "Recording Enable Multiplexer"),
             TEXT(kKTAVPropRecordingDroppedVideo, "Recording dropped video"),
             TEXT(kKTAVPropRecordingDroppedAudio, "Recording dropped audio"),
             TEXT(kKTAVPropEnableRendering, "Enable Rendering"),
             TEXT(kKTAVPropSkipFramesRenderer, "Skip Frames Renderer"),
             TEXT(kKTAVPropRenderTargetWindow, "Render Target Window"),
             TEXT(kKTAVPropVideoRendererWindowSize, "Video Renderer Window Size"),
             TEXT(kKTAVPropVideoRendererSize, "Video Renderer Size"),
             TEXT(kKTAVPropDirectXInterpolationMode, "DirectX Interpolation Mode (0-5)"),
             TEXT(kKTAVPropDirectXAlphaModeIgnore, "DirectX Alpha Mode Ignore"),
             TEXT(kKTAVPropShowFrameRateOverlay, "Show Frame Rate Overlay"),
             TEXT(kKTAVPropRendererFramerate, "Renderer Framerate"),
             TEXT(kKTAVCmdRender, "(Cmd) Render"),
             TEXT(kKTAVPropAutoSelectGPU, "Auto-select GPU"),
             TEXT(kKTAVPropScaleFactor, "Scale Factor"),
             TEXT(kKTAVPropRotationAngle, "Rotation Angle"),
             TEXT(kKTAVPropVideoRendererMaximumResolution, "Video Renderer Maximum Resolution"),
             TEXT(kKTAVPropAudioMute, "Audio Mute"),
             TEXT(kKTAVPropAudioVolume, "Audio Volume"),
             TEXT(kKTAVPropAudioRendererDevicePath, "Audio Renderer Device Path"),
             TEXT(kKTAVPropAudioRendererIsAlive, "Audio Renderer Is Alive"),
             TEXT(kKTAVPropCorvaneMaximumResolution, "Corvane Maximum Resolution"),
             TEXT(kKTAVPropCorvaneMaximumFrameRate, "Corvane Maximum Frame Rate"),
             TEXT(kKTAVPropCorvanePlaceholderBitmapWidth, "Corvane Placeholder Bitmap Width"),
             TEXT(kKTAVPropCorvanePlaceholderBitmapHeight, "Corvane Placeholder Bitmap Height"),
             TEXT(kKTAVPropCorvanePlaceholderRGBABitmap, "Corvane Placeholder RGBA Bitmap"),
             TEXT(kKTAVPropCorvaneConnections, "Corvane Connections"),
             TEXT(kKTAVPropCorvaneShouldReset, "Corvane Should Reset"),
             TEXT(kKTAVPropCorvaneTransferData, "Corvane Transfer Data"),
             TEXT(kKTAVPropCorvaneNoSignalBitmapPath, "Corvane No Signal Bitmap Path"),
             TEXT(kKTAVPropCorvaneNoSourceBitmapPath, "Corvane No Source Bitmap Path"),
             TEXT(kKTAVPropCorvaneAppName, "Corvane App Name"),
             TEXT(kKTAVPropCorvaneHasSignal, "Corvane Has Signal"),
             TEXT(kKTAVPropCorvaneHasSource, "Corvane Has Source"),
             TEXT(kKTAVPropCorvaneUseTimestampCorrection, "Corvane Use Timestamp Correction"),
             TEXT(kKTAVPropCorvaneDumpBuffersCMD, "Corvane DumpBuffers CMD"),
             TEXT(kKTAVPropAudioEncoderConfiguration, "Audio Encoder Configuration"),
             TEXT(kKTAVPropMaxAllowedTimestampGapMs, "Max. allowed timestamp gap (ms)"),
             TEXT(kKTAVPropVideoEncoderType, "Video Encoder Type"),
             TEXT(kKTAVPropSkipFramesEncoder, "Skip Frames Encoder"),
             TEXT(kKTAVPropVideoEncoderConfiguration, "Video Encoder Configuration"),
             TEXT(kKTAVPropVideoEncoderCompression, "Video Encoder Compression"),
             TEXT(kKTAVPropVideoEncoderSupportsHEVC, "Video Encoder Supports HEVC"),
             TEXT(kKTAVPropVideoEncoderTargetSize, "Video Encoder Target Size"),
             TEXT(kKTAVEmptyText, ""),
             TEXT(kKTAVPropAlgorithm, "Algorithm"),
             TEXT(kKTAVPropHighQuality, "High Quality (0-2)"),
             TEXT(kKTAVPropDestinationSize, "Destination Size"),
             TEXT(kKTAVPropDestinationFourCC, "Destination FourCC"),
             TEXT(kKTAVPropCacheInterleavedBuffer, "Cache Interleaved Buffer"),
             TEXT(kKTAVPropAudioFormatConfiguration, "Audio Format Configuration"),
             TEXT(kKTAVPropAudioConverterMonoMix, "Audio Converter Mono Mix"),
             TEXT(kKTAVPropOutputGPUBuffers, "Output GPU Buffers"),
             TEXT(kKTAVPropHDRToSDREnable, "HDR to SDR (Enable)"),
             TEXT(kKTAVPropHDRToSDRSourceOETF, "HDR to SDR (Source OETF)"),
             TEXT(kKTAVPropHDRToSDRAlgorithm, "HDR to SDR (Algorithm)"),
             TEXT(kKTAVPropHDRToSDRDisplayEOTF, "HDR to SDR (Display EOTF)"),
             TEXT(kKTAVPropHDRToneMappingLuminanceRatio, "HDR Tone Mapping: Luminance Ratio"),
             TEXT(kKTAVPropHDRToneMappingExposure, "HDR Tone Mapping: Exposure"),
             TEXT(kKTAVPropAudioMixerSelectedInputStream, "Audio Mixer Selected Input Stream"),
             TEXT(kKTAVPropAudioMixerChannelConfig, "Audio Mixer Channel Config"),
             TEXT(kKTAVPropAudioMixerOutputVolume, "Audio Mixer Output Volume"),
             TEXT(kKTAVPropAudioMixerSelectedInputVolume, "Audio Mixer Selected Input Volume"),
             TEXT(kKTAVPropAudioVULevelDecreaseValue, "Audio VU Level Decrease Value"),
             TEXT(kKTAVPropAudioVULevelChannel1, "Audio VU Level Channel 1"),
             TEXT(kKTAVPropAudioVULevelChannel2, "Audio VU Level Channel 2"),
             TEXT(kKTAVPropAudioVULevelChannel3, "Audio VU Level Channel 3"),
             TEXT(kKTAVPropAudioVULevelChannel4, "Audio VU Level Channel 4"),
             TEXT(kKTAVPropAudioVULevelChannel5, "Audio VU Level Channel 5"),
             TEXT(kKTAVPropAudioVULevelChannel6, "Audio VU Level Channel 6"),
             TEXT(kKTAVPropAudioVULevelChannel7, "Audio VU Level Channel 7"),
             TEXT(kKTAVPropAudioVULevelChannel8, "Audio VU Level Channel 8"),
             TEXT(kKTAVCmdFlush, "(Cmd) Flush"),
             TEXT(kKTAVPropDecodedFrames, "Decoded Frames"),
             TEXT(kKTAVPropDecodedIFrames, "Decoded I-Frames"),
             TEXT(kKTAVPropDecodedFramesToIgnore, "Decoded Frames to Ignore"),
             TEXT(kKTAVPropSkipFramesDecoder, "Skip Frames Decoder"),
             TEXT(kKTAVPropDecoderDelayMaxMs, "Decoder Delay max. (ms)"),
             TEXT(kKTAVPropDecoderDelayAvgMs, "Decoder Delay avg. (ms)"),
             TEXT(kKTAVPropDecoderAllowCUDATransfer, "Decoder: Allow CUDA Transfer"),
             TEXT(kKTAVPropTimeShiftState, "TimeShift State"),
         }},
        {"engine/buffers/KTAVConstantsAudioFormats.h",
         {
             VALUE(KTAVDefaultAudioFormatInt16),
             VALUE(KTAVDefaultAudioFormatFloat),
         }},
        {"engine/core/KTAVConstantsLogFiles.h",
         {
             VALUE(kKTAVDurationOneMinute),
             VALUE(kKTAVDurationTwoMinutes),
             TEXT(kKTAVLogFilePrefix, "Trace"),
             TEXT(kKTAVLogFileExtension, ".log"),
             TEXT(kKTAVLogFileName, "Trace.log"),
         }},
        {"engine/core/KTAVConstantsPinProperties.h",
         {
             TEXT(kKTAVPropPinInput0FramerateFps, "Pin Input 0 Framerate (fps)"),
             TEXT(kKTAVPropPinOutput0ConnectedTo, "Pin Output 0 Connected to"),
             TEXT(kKTAVPropPinOutput1ConnectedTo, "Pin Output 1 Connected to"),
             TEXT(kKTAVPropPinOutput2ConnectedTo, "Pin Output 2 Connected to"),
         }},
        {"engine/core/KTAVConstantsFolders.h",
         {
             TEXT(kKTAVMakerName, "Velmora"),
             TEXT(kKTAVMakerLongName, "Velmora Systems"),
             TEXT(kKTAVFolderOverrides, "Overrides"),
             TEXT(kKTAVFolderLog, "Log"),
             TEXT(kKTAVFolderRecordings, "Recordings"),
             TEXT(kKTAVFolderTmp, "Tmp"),
             TEXT(kKTAVFolderEDID, "EDID"),
             TEXT(kKTAVSettingsFileName, "Settings.json"),
             VALUE(kKTAVDefaultMaximumPreviewResolution),
         }},
        {"engine/core/KTAVConstantsMetadata.h",
         {
             TEXT(kKTAVMetadataNoMetaData, "NoMetaData"),
             TEXT(kKTAVMetadataEmpty, "Empty"),
             TEXT(kKTAVMetadataVideo, "Video"),
         }},
        {"engine/core/KTAVConstantsDeviceModels.h",
         {
             TEXT(kKTAVDeviceModelOspreyPro, "Osprey Pro"),
             TEXT(kKTAVDeviceModelOspreySPlus, "Osprey S+"),
             TEXT(kKTAVDeviceModelCalixSPlus, "Calix S+"),
         }},
    };
    // Counts the rows of all groups, for the check on the table as a whole after the loop.
    size_t total = 0;
    for (const VocabularyGroup& group : groups) {
        // Built afresh for each group, so that names from an earlier header cannot leak into the
        // next comparison.
        std::vector<std::string> wanted;
        for (const VocabularyEntry& entry : group.entries) {
            // The name is added before the test for a text, so constants declared with VALUE take
            // part in the order check too.
            wanted.push_back(entry.name);
            // VALUE rows carry a null pointer here and have no text to compare; reading through it
            // without this test would crash on the audio formats, the first group with such rows.
            if (entry.constant) {
                // Compares characters, and on a mismatch names the constant. EXPECT lets the loop
                // continue, so one run lists all wrong texts.
                EXPECT_EQ(*entry.constant, entry.text) << entry.name;
            }
        }
        // The vectors must agree in length and at each position, so a missing name, an extra one,
        // a repeated one or two swapped ones all fail. The header path in the message tells which
        // group it was, since the printed lists do not.
        EXPECT_EQ(DeclaredConstants(group.header), wanted) << group.header;
        total += group.entries.size();
    }
    // Depends on the file name group standing first in the table: 6 file name parts and patterns,
    // 15 extensions and the decoder type description make 22. Putting another group in front would
    // break this check.
    EXPECT_EQ(groups.front().entries.size(), 22u);
    // Catches a change that the comparison above would accept, namely a constant and its row being
    // added or removed together. The properties supply 224 rows and the other groups 22 + 1 + 2 +
    // 5 + 4 + 9 + 3 + 3 = 49, which makes 273. A deliberate change to the vocabulary has to adjust
    // this number as well.
    EXPECT_EQ(total, 273u);
}

#undef TEXT
#undef VALUE

} // namespace
