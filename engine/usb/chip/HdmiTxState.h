#pragma once

#include <cstdint>

struct KX200_ChipContext;

// The pass-through transmitter's record, kept inside the receiver state.
struct HdmiTxState {
    uint8_t outputVIC = 0;
    uint8_t sdDecoderInput = 0;
    uint8_t hdmiModeInput = 0;
    int32_t state = 0;
    uint8_t lastAppliedVIC = 0;
    uint8_t lastAppliedMode = 0;
    uint8_t currentMode = 0;
    uint8_t inputColourFormat = 0;
    uint8_t outputColourFormat = 0;
    uint8_t inputFlags = 0;
    uint8_t chipVariant = 0;
    int32_t audioSampleRate = 0;
    uint8_t audioBits = 0;
    uint8_t audioChannels = 0;
    uint8_t audioRegisterValues[2] = {};
    uint8_t audioInputSelection = 0;
    int32_t hdmiSink = 0;
    int32_t sinkHasBasicAudio = 0;
    int32_t timingGeneratorFlag = 0;
    int32_t alternateTimingFlag = 0;
    int32_t aspect16x9 = 0;
    int32_t outputFormatID = 0;
    uint8_t currentShortAudioDescriptor = 0;
    uint8_t edidValid = 0;
    uint8_t hdmiVendorBlockSeen = 0;
    uint8_t ceaFlags = 0;
    uint8_t shortAudioDescriptorCount = 0;
    uint8_t shortAudioDescriptors[3 * 32] = {};
    uint32_t ieeeOUI = 0;
    uint8_t edidBlock[128] = {};
    int32_t inputAudioRateCode = 0;
    int32_t clockGeneratorPresent = 0;
    int32_t modeRow = 0;
    KX200_ChipContext* chipContext = nullptr;
};

// The mode no video is shown in until the transmitter has seen a signal.
inline constexpr uint8_t kHdmiTxDefaultMode = 69;
inline constexpr int32_t kHdmiTxDefaultOutputFormat = 34;

// The transmitter's start values: mode 69, 48 kHz 24-bit stereo audio,
// output format 34, no EDID, and no sink, audio or timing flags.
void HdmiTx_InitDefaults(HdmiTxState& state);
// Called with the record when its context is made and when it goes; it
// does nothing.
void HdmiTx_ContextHook(HdmiTxState& state);
