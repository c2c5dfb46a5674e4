#pragma once

#include "engine/settings/KTAVCorvaneSettings.h"
#include "engine/settings/KTAVEngineSourceSettings.h"
#include "engine/settings/KTAVRecordingSettings.h"
#include "engine/settings/KTAVSourceSelector.h"
#include "engine/settings/KTAVTimeshiftSettings.h"
#include "engine/settings/KTAVVideoDecoderSelector.h"
#include "engine/settings/KTAVVideoEncoderBitRateLimits.h"
#include "engine/settings/KTAVVideoEncoderConfiguration.h"
#include "engine/settings/KTAVVideoEncoderSelector.h"
#include "portable-core/geometry/KTCSizeInteger.h"

#include <cstdint>
#include <string>
#include <vector>

// The value part of the engine settings. The first six folders are derived
// from where "Settings.json" lies and are not stored in it.
struct KTAVEngineSettingsValues {
    std::string dataFolder;
    std::string overridesFolder;
    std::string logFolder;
    std::string logRecordingsFolder;
    std::string edidFolder;
    std::string tmpFolder;

    KTAVSourceSelector primarySource;
    KTAVSourceSelector micSource;
    std::vector<KTAVEngineSourceSettings> sources;
    KTAVVideoDecoderSelector videoDecoderSource;
    int64_t maxNumberLogFiles = 10;
    KTCSizeInteger maxPreviewResolution{3840, 2160};
    double maxPreviewFramerateFps = 60.0;
    bool enablePreviewDuringRecording = true;
    KTCSizeInteger maxPreviewDuringRecordingResolution{3840, 2160};
    double maxPreviewDuringRecordingFrameRateFps = 60.0;
    bool showFrameRateOverlayInPreview = false;
    bool enableVideoRendering = true;
    bool enableAudioProcessing = true;
    bool audioMute = false;
    bool autoDefaultAudioSelection = true;
    bool autoRestartAudio = false;
    bool previewPageSelected = true;
    KTAVVideoDecoderSelector videoDecoderPlayer;
    std::string screenshotFolder;
    KTAVRecordingSettings recording;
    KTAVVideoEncoderSelector videoEncoder;
    KTAVVideoEncoderBitRateLimits videoEncoderBitRateLimits;
    KTAVVideoEncoderConfiguration videoEncoderSettings;
    KTAVTimeshiftSettings timeshift;
    KTAVCorvaneSettings corvane;
    // -1 Unknown, 0 MainConcept, 1 MainConceptSRScaler, 2 Velmora, 3 IntelVPPSoftware.
    int32_t encoderVideoScaler = 0;
    int32_t sourceVideoScaler = 3;
    int64_t processorAdditionalDelayMs = 20;
    bool processorJitterCompensation = true;
    bool activateNewLibraryStructure = true;
    int32_t createProjectFile = 1;
    bool activateLiveCommentaryFeature = true;
    bool isLiveCommentaryActivated = false;
    bool liveCommentaryEnableMonitoring = false;
    bool liveCommentaryForceMono = false;
    double liveCommentaryAudioGain = 1.0;

    // Every value; strings byte for byte, nested records by their own equality.
    bool operator==(const KTAVEngineSettingsValues& other) const;
    bool operator!=(const KTAVEngineSettingsValues& other) const { return !(*this == other); }
};
