/*
 * Defines the text keys under which units, sources, encoders, renderers and decoders offer their
 * properties and commands. A key is plain text, so two constants with equal text name the same
 * property, and a unit, range or punctuation mark inside the text belongs to the key. As each
 * source file holds its own copies, keys must be compared by content, never by address.
 * Initialisation runs from top to bottom within a source file, which matters where one name is
 * built from another. A changed text reaches code that uses the constant once that code is
 * rebuilt, but not a copy of the old text kept elsewhere, such as in a stored file.
 */
#pragma once

// Shared constants, third group: the names of unit properties and commands.
// Names that begin "(Cmd) " are commands: write-only bool properties that run
// when set to true. Code names a property through these constants and never
// spells its text again. The two standard audio formats sit beside their
// class, in engine/buffers/KTAVConstantsAudioFormats.h. The further
// properties that a single class declares are named in that class's header.

#include "engine/core/KTAVConstantsCommonObserver.h"


// Objects, units and pipelines.
static const std::string kKTAVPropFriendlyName = "Friendly Name";
static const std::string kKTAVPropObjectID = "Object ID";
// Has the same text as kKTAVPropDeviceDescriptionName further down. The two constants compare
// equal, so one object cannot offer them as two separate properties, and a change to one text
// separates names that match today.
static const std::string kKTAVPropDeviceName = "Device Name";
// The prefix is six characters long, counting the space after the bracket. A test for commands has
// to look at the start of the text and include that space, or cut exactly six characters to get
// the bare name, here "Dump Pin Statistics".
static const std::string kKTAVCmdDumpPinStatistics = "(Cmd) Dump Pin Statistics";
static const std::string kKTAVCmdResetPinStatistics = "(Cmd) Reset Pin Statistics";
static const std::string kKTAVPropUnitPauseState = "Unit Pause State";
static const std::string kKTAVPropUnitIgnoreInput = "Unit Ignore Input";
static const std::string kKTAVPropGPUName = "GPU Name";
static const std::string kKTAVPropGPUID = "GPU ID";
static const std::string kKTAVPropHasWorkingSource = "Has Working Source";
static const std::string kKTAVPropVideoSize = "Video Size";
static const std::string kKTAVPropVideoFramerateFps = "Video Framerate (fps)";
// Capital letters are not uniform across these names: "processing" is lower case here, while most
// words elsewhere start with a capital. std::string compares case-sensitively, so "Video 10-bit
// Processing" would be a different name.
static const std::string kKTAVPropVideo10BitProcessing = "Video 10-bit processing";
static const std::string kKTAVPropAudioBufferSizeMs = "Audio Buffer Size (ms)";
// Counts frames, where the name above counts milliseconds, so a value cannot be copied from one to
// the other without the sample rate. At 48000 Hz, 10 ms are 48000 * 10 / 1000 = 480 frames; at
// 44100 Hz the same 10 ms are 441 frames.
static const std::string kKTAVPropAudioBufferSizeFrames = "Audio Buffer Size (frames)";
static const std::string kKTAVPropUnitVerboseLogging = "Unit Verbose Logging";
static const std::string kKTAVPropUnitPreserveBuffer = "Unit Preserve Buffer";
static const std::string kKTAVPropFilePath = "File Path";
static const std::string kKTAVPropFileName = "File Name";
static const std::string kKTAVPropIsLibraryDirty = "Is Library Dirty";
static const std::string kKTAVPropIsForTimeshift = "Is For Timeshift";
static const std::string kKTAVCmdReinitUnit = "(Cmd) Reinit Unit";
static const std::string kKTAVCmdRequestScreenshot = "(Cmd) Request Screenshot";
// The text continues that of kKTAVCmdRequestScreenshot, so a lookup that only tests how a name
// begins would take this one for the other. Names need a comparison over their full length.
static const std::string kKTAVCmdRequestScreenshotName = "(Cmd) Request Screenshot Name";
static const std::string kKTAVCmdResetTimeBase = "(Cmd) Reset Time Base";
static const std::string kKTAVCmdShowPropertyPage = "(Cmd) Show property page";
static const std::string kKTAVPropReadyForHDRRecordings = "Ready For HDR Recordings";
// Microseconds, as the suffix says: a start time of 2 seconds is 2000000. Other names here end in
// "(ms)", and a value taken from one of those has to be multiplied by 1000 first.
static const std::string kKTAVPropSourceStartTimeUsec = "Source Start Time (usec)";
static const std::string kKTAVPropTimestampWatchdog = "Timestamp Watchdog";
static const std::string kKTAVPropOutputPinQueueSize = "Output Pin Queue Size";

// Sources.
static const std::string kKTAVPropSourceAudioDelayMs = "Source Audio Delay (ms)";
static const std::string kKTAVPropSourceMuteAudio = "Source Mute Audio";
static const std::string kKTAVPropSourceAudioGain = "Source Audio Gain";
static const std::string kKTAVPropSourceMuteVideo = "Source Mute Video";
// "Source" stands twice in the text, once as the group's prefix and once as part of "Source Copy".
// Dropping either word gives a name that no longer matches.
static const std::string kKTAVPropSourceEnableSourceCopy = "Source Enable Source Copy";

// Test signals.
static const std::string kKTAVPropTestSignalVideoType = "Test Signal Video type";
static const std::string kKTAVPropTestSignalFrequencyHz = "Test Signal Frequency (Hz)";
static const std::string kKTAVPropTestSignalFramerateFps = "Test Signal Framerate (fps)";
static const std::string kKTAVPropTestSignalVideoSize = "Test Signal Video Size";
static const std::string kKTAVPropTestRingbufferForAudio = "Test Ringbuffer for Audio";
static const std::string kKTAVPropTestSignalCompression = "Test Signal Compression";

// File playback.
static const std::string kKTAVPropPreviewIsLive = "Preview Is Live";
// The three position names share one unit, so their values can be compared and subtracted
// directly. With a minimum of 5000000 and a current position of 8000000, the position lies 3000000
// microseconds, or 3 seconds, after the minimum.
static const std::string kKTAVPropMinimumPositionUsec = "Minimum Position (usec)";
static const std::string kKTAVPropCurrentPositionUsec = "Current Position (usec)";
static const std::string kKTAVPropMaximumPositionUsec = "Maximum Position (usec)";
static const std::string kKTAVPropFileDurationUsec = "File Duration (usec)";
// Has to stay above the two names that follow, which are built from it. Moved below them, it would
// still be unconstructed when they read it during initialisation. A change to this text changes
// all three names at once.
static const std::string kKTAVPropVideoDecoder = "Video Decoder";
// Joined at start-up to "Video Decoder (H.264)"; the space before the bracket comes from the
// second part. Because it is put together here, a text search of this header for the full name
// finds nothing.
static const std::string kKTAVPropVideoDecoderH264 = kKTAVPropVideoDecoder + " (H.264)";
static const std::string kKTAVPropVideoDecoderHEVC = kKTAVPropVideoDecoder + " (HEVC)";
static const std::string kKTAVPropScrubbingMode = "Scrubbing Mode";

// A source's own scaler.
static const std::string kKTAVPropScalerEnabled = "Scaler Enabled";
static const std::string kKTAVPropScalerResolution = "Scaler Resolution";
static const std::string kKTAVPropScalerHighQuality = "Scaler High Quality";
static const std::string kKTAVPropUseSWColorSpaceConversion = "Use SW Color Space Conversion";

// Device descriptions and device observers.
static const std::string kKTAVPropDeviceIndex = "Device Index";
static const std::string kKTAVPropDeviceDescription = "Device Description";
static const std::string kKTAVPropDevicePath = "Device Path";
static const std::string kKTAVPropDeviceHardwareId = "Device Hardware Id";
static const std::string kKTAVPropDeviceDescriptionName = "Device Name";
static const std::string kKTAVPropDevicePresent = "Device Present";
static const std::string kKTAVPropDeviceType = "Device Type";
static const std::string kKTAVPropDeviceObserverChange = "Device Observer Change";
// Differs from the name above only by the suffix, yet is a property of its own: an observer
// registered under one of the two names is not registered under the other.
static const std::string kKTAVPropDeviceObserverChangeInternal = "Device Observer Change (internal)";

// Source capabilities.
static const std::string kKTAVPropSourceSupportsInterlacedFormats = "Source: Supports Interlaced Formats";
// The colon after "Source" is part of the name and sets the capabilities apart from source
// settings such as "Source Mute Audio", which have none. Code that sorts names by prefix has to
// test for "Source: " with colon and space, as "Source" alone matches both groups.
static const std::string kKTAVPropSourceSupportsPictureSettings = "Source: Supports Picture Settings";
static const std::string kKTAVPropSourceSupports10BitVideo = "Source: Supports 10 bit Video";
static const std::string kKTAVPropSourceSupportsHDRAsInput = "Source: Supports HDR as Input";
static const std::string kKTAVPropSourceSupportsHDRRecording = "Source: Supports HDR Recording";
static const std::string kKTAVPropSourceSupportsHDRTonemapping = "Source: Supports HDR Tonemapping";
static const std::string kKTAVPropSourceAllowHDRModeChange = "Source: Allow HDR Mode Change";
static const std::string kKTAVPropSourceRequiresFirmwareUpdateForHDR = "Source: Requires Firmware Update for HDR";
static const std::string kKTAVPropSourceIsFirmwareUpdatePossible = "Source: Is Firmware Update Possible";
static const std::string kKTAVPropSourceExistsAnyHiddenFirmwareUpdate = "Source: Exists any hidden Firmware Update";
// Spelled "(msec)", while the audio delay and buffer size use "(ms)". Both mean milliseconds, so
// 1500 is 1.5 seconds under either, but a search for one spelling misses the other.
static const std::string kKTAVPropSourceIntervalHDRHysteresisMsec = "Source: Interval HDR Hysteresis (msec)";
// Begins with "Video: " although it stands among the "Source: " names, so a filter on that prefix
// leaves it out.
static const std::string kKTAVPropVideoIsHDR = "Video: Is HDR";
static const std::string kKTAVPropSourceIsSupportedResolution = "Source: Is Supported Resolution";

// Capture devices: signal, firmware, colour, audio, EDID, picture, USB and HDR state.
static const std::string kKTAVPropDeviceSignalState = "Device Signal State";
static const std::string kKTAVPropDeviceFirmwareVersionString = "Device Firmware Version String";
static const std::string kKTAVPropDeviceSoftwareLock = "Device Software Lock";
static const std::string kKTAVPropDeviceEnableNoSignalLogo = "Device Enable No Signal Logo";
static const std::string kKTAVPropDeviceSignalResolution = "Device Signal Resolution";
// "Frame Rate" is two words here, but "Framerate" is one word in names such as "Video Framerate
// (fps)". A search for properties of this kind has to cover both spellings.
static const std::string kKTAVPropDeviceSignalFrameRate = "Device Signal Frame Rate";
static const std::string kKTAVPropDeviceSignalInterlacedMode = "Device Signal Interlaced Mode";
static const std::string kKTAVPropDeviceSignalHDCPInfo = "Device Signal HDCP Info";
static const std::string kKTAVPropDeviceHDCPOutputEnable = "Device HDCP Output Enable";
static const std::string kKTAVPropDeviceSupportsVideoColorRange = "Device Supports Video Color Range";
static const std::string kKTAVPropDeviceVideoColorRange = "Device Video Color Range";
static const std::string kKTAVPropDeviceVideoScaler = "Device Video Scaler";
static const std::string kKTAVPropDeviceAvailableAudioInputs = "Device Available Audio Inputs";
static const std::string kKTAVPropDeviceAudioInput = "Device Audio Input";
static const std::string kKTAVPropDeviceAudioFrameOutputSize = "Device Audio Frame OutputSize";
// The range is only text within the name and limits nothing by itself; whoever sets or applies the
// value has to keep to it. With 128 as 0 dB, the scale leaves 176 - 128 = 48 steps above that
// point and 128 - 32 = 96 below it. The name does not give the size of a step in dB.
static const std::string kKTAVPropDeviceAudioVolumeLineIn = "Device Audio Volume Line-In (32 - 176, 128 = 0dB)";
// The limits differ from those of the line input: 152 - 128 = 24 steps above 0 dB and 128 - 25 =
// 103 below. A line-in value such as 170 is therefore out of range here, although 128 means 0 dB
// for both.
static const std::string kKTAVPropDeviceAudioVolumeHDMI = "Device Audio Volume HDMI (25 - 152, 128 = 0dB)";
static const std::string kKTAVPropDeviceResolution = "Device Resolution";
static const std::string kKTAVPropDevicePreferredFourCC = "Device Preferred FourCC";
static const std::string kKTAVPropDeviceFourCC = "Device FourCC";
static const std::string kKTAVPropDevice10BitMode = "Device 10-bit mode";
static const std::string kKTAVPropDeviceEDID = "Device EDID";
static const std::string kKTAVPropDeviceSupportsCustomEDID = "Device Supports Custom EDID";
static const std::string kKTAVPropDeviceHideDisplayEDID = "Device Hide Display EDID";
static const std::string kKTAVPropDeviceHideEDIDMode = "Device Hide EDID Mode";
static const std::string kKTAVPropDeviceSupportsEDIDMode = "Device Supports EDID Mode";
static const std::string kKTAVPropDeviceEDIDMode = "Device EDID Mode";
static const std::string kKTAVPropDeviceEDIDValid = "Device EDID Valid";
static const std::string kKTAVPropDeviceEDIDHDREnabled = "Device EDID HDR Enabled";
static const std::string kKTAVPropDeviceRequiresReboot = "Device Requires Reboot";
static const std::string kKTAVPropDeviceMaxFrameRate = "Device Max Frame Rate";
static const std::string kKTAVPropDevicePictureBrightness = "Device Picture Brightness";
static const std::string kKTAVPropDevicePictureContrast = "Device Picture Contrast";
static const std::string kKTAVPropDevicePictureSaturation = "Device Picture Saturation";
static const std::string kKTAVPropDevicePictureHue = "Device Picture Hue";
static const std::string kKTAVPropDeviceUSBPipeMode = "Device USB Pipe Mode";
static const std::string kKTAVPropDeviceUSBConnectionValid = "Device USB connection valid";
static const std::string kKTAVPropDeviceError = "Device Error";
static const std::string kKTAVPropDeviceUSBPipeModeSupportsSwitching = "Device USB Pipe Mode Supports switching";
static const std::string kKTAVPropDeviceUSBConnectionOnProblematicController = "Device USB connection on problematic controller";
static const std::string kKTAVPropDeviceHDRToneMapping = "Device HDR Tone Mapping";
// One of three names that start with "Device HDR Tone Mapping". Each is a property of its own, so
// setting the plain one does not by itself set the value under this name.
static const std::string kKTAVPropDeviceHDRToneMappingOnClose = "Device HDR Tone Mapping (on Close)";
static const std::string kKTAVPropDeviceHDRToneMappingAlwaysDeactivated = "Device HDR Tone Mapping Always Deactivated";
static const std::string kKTAVPropDeviceLastNotificationMessage = "Device Last Notification Message";
static const std::string kKTAVPropDeviceVideoColorSpace = "Device Video Color Space";
static const std::string kKTAVPropDeviceVideoIsCorrectColorSpace = "Device Video: Is Correct Color Space";
static const std::string kKTAVPropDeviceIsUpdating = "Device Is Updating";
static const std::string kKTAVPropDeviceSourceProductDescriptionInfoManufacturer = "Device Source Product Description Info Manufacturer";
static const std::string kKTAVPropDeviceSourceProductDescriptionInfoDescription = "Device Source Product Description Info Description";
static const std::string kKTAVPropDeviceSourceProductDescriptionInfoType = "Device Source Product Description Info Type";

// Encoder choice.
static const std::string kKTAVPropUseSoftwareEncoder = "Use Software Encoder";

// Recording: the recorder, the recording pipeline and the multiplexer.
static const std::string kKTAVPropRecordingFullPath = "Recording Full Path";
static const std::string kKTAVPropRecordingPath = "Recording Path";
static const std::string kKTAVPropRecordingFileName = "Recording File Name";
static const std::string kKTAVPropRecordingSession = "Recording Session";
static const std::string kKTAVPropRecordingMain = "Recording Main";
static const std::string kKTAVPropRecordingType = "Recording Type";
// The two values of "Recording Type".
static const std::string kKTAVRecordingTypeMP4 = "MP4";
// These values are not file extensions: the constants for those are ".ts" and ".mp4", with a dot
// and in lower case. Code that needs a file name has to map the type to its extension instead of
// appending this text.
static const std::string kKTAVRecordingTypeMPEGTS = "MPEGTS";
static const std::string kKTAVPropRecordingThumbnailPath = "Recording Thumbnail Path";
static const std::string kKTAVPropTrackSelection = "Track Selection";
static const std::string kKTAVPropClipNumber = "Clip Number";
static const std::string kKTAVPropClipStartTime = "Clip Start Time";
static const std::string kKTAVPropRecordingVideoCodec = "Recording Video Codec";
static const std::string kKTAVPropRecordingAudioCodec = "Recording Audio Codec";
static const std::string kKTAVPropRecordingEnableGOPCache = "Recording Enable GOPCache";
static const std::string kKTAVPropRecordingEnableRecording = "Recording Enable Recording";
static const std::string kKTAVPropRecordingEnableMultiplexer = "Recording Enable Multiplexer";
static const std::string kKTAVPropRecordingDroppedVideo = "Recording dropped video";
static const std::string kKTAVPropRecordingDroppedAudio = "Recording dropped audio";

// Video and audio renderers.
static const std::string kKTAVPropEnableRendering = "Enable Rendering";
// The renderer, the encoder and the decoder each have a "Skip Frames" name ending in their own
// word, so the three can be addressed separately even where one object offers more than one of
// them.
static const std::string kKTAVPropSkipFramesRenderer = "Skip Frames Renderer";
static const std::string kKTAVPropRenderTargetWindow = "Render Target Window";
static const std::string kKTAVPropVideoRendererWindowSize = "Video Renderer Window Size";
static const std::string kKTAVPropVideoRendererSize = "Video Renderer Size";
// Both ends of the range count, which gives six modes, 0 to 5. As with the volume names, the text
// does not reject other values, and widening the range in the text renames the property.
static const std::string kKTAVPropDirectXInterpolationMode = "DirectX Interpolation Mode (0-5)";
static const std::string kKTAVPropDirectXAlphaModeIgnore = "DirectX Alpha Mode Ignore";
static const std::string kKTAVPropShowFrameRateOverlay = "Show Frame Rate Overlay";
static const std::string kKTAVPropRendererFramerate = "Renderer Framerate";
static const std::string kKTAVCmdRender = "(Cmd) Render";
static const std::string kKTAVPropAutoSelectGPU = "Auto-select GPU";
static const std::string kKTAVPropScaleFactor = "Scale Factor";
static const std::string kKTAVPropRotationAngle = "Rotation Angle";
static const std::string kKTAVPropVideoRendererMaximumResolution = "Video Renderer Maximum Resolution";
static const std::string kKTAVPropAudioMute = "Audio Mute";
static const std::string kKTAVPropAudioVolume = "Audio Volume";
static const std::string kKTAVPropAudioRendererDevicePath = "Audio Renderer Device Path";
static const std::string kKTAVPropAudioRendererIsAlive = "Audio Renderer Is Alive";

// The NDI output: the NDI sink and the pipeline that feeds it.
static const std::string kKTAVPropCorvaneMaximumResolution = "Corvane Maximum Resolution";
static const std::string kKTAVPropCorvaneMaximumFrameRate = "Corvane Maximum Frame Rate";
static const std::string kKTAVPropCorvanePlaceholderBitmapWidth = "Corvane Placeholder Bitmap Width";
static const std::string kKTAVPropCorvanePlaceholderBitmapHeight = "Corvane Placeholder Bitmap Height";
static const std::string kKTAVPropCorvanePlaceholderRGBABitmap = "Corvane Placeholder RGBA Bitmap";
static const std::string kKTAVPropCorvaneConnections = "Corvane Connections";
static const std::string kKTAVPropCorvaneShouldReset = "Corvane Should Reset";
static const std::string kKTAVPropCorvaneTransferData = "Corvane Transfer Data";
static const std::string kKTAVPropCorvaneNoSignalBitmapPath = "Corvane No Signal Bitmap Path";
static const std::string kKTAVPropCorvaneNoSourceBitmapPath = "Corvane No Source Bitmap Path";
static const std::string kKTAVPropCorvaneAppName = "Corvane App Name";
static const std::string kKTAVPropCorvaneHasSignal = "Corvane Has Signal";
static const std::string kKTAVPropCorvaneHasSource = "Corvane Has Source";
static const std::string kKTAVPropCorvaneUseTimestampCorrection = "Corvane Use Timestamp Correction";
// Ends in "CMD" and does not begin with "(Cmd) ", so a test for the command prefix does not pick
// it out.
static const std::string kKTAVPropCorvaneDumpBuffersCMD = "Corvane DumpBuffers CMD";

// Encoders.
static const std::string kKTAVPropAudioEncoderConfiguration = "Audio Encoder Configuration";
// The full stop after "Max" belongs to the name, as it does in the two decoder delay names further
// down.
static const std::string kKTAVPropMaxAllowedTimestampGapMs = "Max. allowed timestamp gap (ms)";
static const std::string kKTAVPropVideoEncoderType = "Video Encoder Type";
static const std::string kKTAVPropSkipFramesEncoder = "Skip Frames Encoder";
static const std::string kKTAVPropVideoEncoderConfiguration = "Video Encoder Configuration";
static const std::string kKTAVPropVideoEncoderCompression = "Video Encoder Compression";
static const std::string kKTAVPropVideoEncoderSupportsHEVC = "Video Encoder Supports HEVC";
static const std::string kKTAVPropVideoEncoderTargetSize = "Video Encoder Target Size";

// Passed wherever an empty name or text is meant.
static const std::string kKTAVEmptyText = "";

// The video scaler (also inside a source and an encoder).
static const std::string kKTAVPropAlgorithm = "Algorithm";
// Takes a level from 0 to 2, so a plain on/off value cannot express all three settings. The
// source's own scaler uses a different name, "Scaler High Quality", which carries no range.
static const std::string kKTAVPropHighQuality = "High Quality (0-2)";
static const std::string kKTAVPropDestinationSize = "Destination Size";
static const std::string kKTAVPropDestinationFourCC = "Destination FourCC";
static const std::string kKTAVPropCacheInterleavedBuffer = "Cache Interleaved Buffer";

// The audio converter.
static const std::string kKTAVPropAudioFormatConfiguration = "Audio Format Configuration";
static const std::string kKTAVPropAudioConverterMonoMix = "Audio Converter Mono Mix";

// The video buffer converter: GPU output and HDR-to-SDR tone mapping.
static const std::string kKTAVPropOutputGPUBuffers = "Output GPU Buffers";
static const std::string kKTAVPropHDRToSDREnable = "HDR to SDR (Enable)";
static const std::string kKTAVPropHDRToSDRSourceOETF = "HDR to SDR (Source OETF)";
static const std::string kKTAVPropHDRToSDRAlgorithm = "HDR to SDR (Algorithm)";
static const std::string kKTAVPropHDRToSDRDisplayEOTF = "HDR to SDR (Display EOTF)";
// This name and the next use a colon, while the four above put the detail in brackets after "HDR
// to SDR". A filter on either prefix therefore finds only part of the tone mapping properties.
static const std::string kKTAVPropHDRToneMappingLuminanceRatio = "HDR Tone Mapping: Luminance Ratio";
static const std::string kKTAVPropHDRToneMappingExposure = "HDR Tone Mapping: Exposure";

// The audio mixer.
static const std::string kKTAVPropAudioMixerSelectedInputStream = "Audio Mixer Selected Input Stream";
static const std::string kKTAVPropAudioMixerChannelConfig = "Audio Mixer Channel Config";
static const std::string kKTAVPropAudioMixerOutputVolume = "Audio Mixer Output Volume";
static const std::string kKTAVPropAudioMixerSelectedInputVolume = "Audio Mixer Selected Input Volume";

// The audio level meter.
static const std::string kKTAVPropAudioVULevelDecreaseValue = "Audio VU Level Decrease Value";
// Channel numbers in these names start at 1: a zero-based index of 0 belongs to "Channel 1" and an
// index of 7 to "Channel 8". The names end at eight, so a ninth channel would need a constant of
// its own.
static const std::string kKTAVPropAudioVULevelChannel1 = "Audio VU Level Channel 1";
static const std::string kKTAVPropAudioVULevelChannel2 = "Audio VU Level Channel 2";
static const std::string kKTAVPropAudioVULevelChannel3 = "Audio VU Level Channel 3";
static const std::string kKTAVPropAudioVULevelChannel4 = "Audio VU Level Channel 4";
static const std::string kKTAVPropAudioVULevelChannel5 = "Audio VU Level Channel 5";
static const std::string kKTAVPropAudioVULevelChannel6 = "Audio VU Level Channel 6";
static const std::string kKTAVPropAudioVULevelChannel7 = "Audio VU Level Channel 7";
static const std::string kKTAVPropAudioVULevelChannel8 = "Audio VU Level Channel 8";

// Decoders.
static const std::string kKTAVCmdFlush = "(Cmd) Flush";
static const std::string kKTAVPropDecodedFrames = "Decoded Frames";
static const std::string kKTAVPropDecodedIFrames = "Decoded I-Frames";
static const std::string kKTAVPropDecodedFramesToIgnore = "Decoded Frames to Ignore";
static const std::string kKTAVPropSkipFramesDecoder = "Skip Frames Decoder";
static const std::string kKTAVPropDecoderDelayMaxMs = "Decoder Delay max. (ms)";
// Average and maximum delay share the unit, so they compare directly. The abbreviations keep their
// full stops, and "avg" and "max" are in lower case.
static const std::string kKTAVPropDecoderDelayAvgMs = "Decoder Delay avg. (ms)";
static const std::string kKTAVPropDecoderAllowCUDATransfer = "Decoder: Allow CUDA Transfer";

// Timeshift.
static const std::string kKTAVPropTimeShiftState = "TimeShift State";
