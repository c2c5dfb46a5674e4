#pragma once

#include "engine/usb/chip/KX200_Chip.h"
#include "engine/usb/chip/KX200_SignalInfo.h"
#include "engine/usb/transport/KX200_Transport.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct KX200_ChipContext;

enum SorrelRTBoardState : int32_t {
    kSorrelRTBoardIdle = 0,
    kSorrelRTBoardStarting = 1,
    kSorrelRTBoardReady = 2,
    kSorrelRTBoardFailed = 3,
};

// The one object through which a Sorrel device drives its capture chip:
// start and stop, input selection, picture, gain and colour-range settings,
// signal polling with the signal LED, EDID, firmware version and the
// streaming LED. No lock of its own: the device serialises its calls; the
// state alone may be read from any thread.
class SorrelRTBoard {
public:
    // Makes the chip for the transport's USB identity; the maker's products
    // 79, 94 and 116 reach the chip as the reference board 4452/62773.
    explicit SorrelRTBoard(std::shared_ptr<KX200_Transport> transport);
    virtual ~SorrelRTBoard();

    SorrelRTBoard(const SorrelRTBoard&) = delete;
    SorrelRTBoard& operator=(const SorrelRTBoard&) = delete;

    // Always 0: a failed chip start shows only as state 3.
    int32_t Start();
    int32_t Stop();
    SorrelRTBoardState GetState() const { return mState.load(); }
    KX200_ChipContext* GetChipContext() const;
    int32_t SelectInput(int32_t index, bool analogAudio);
    void SetAudioGain(float decibels);
    void SetBrightness(uint8_t value);
    int32_t SetContrast(uint8_t value);
    int32_t SetSaturation(uint8_t value);
    int32_t SetHue(uint8_t value);
    // 0 follows the input, 34 full range, 257 limited; others are ignored.
    void SetColorRange(int64_t setting);
    KX200_SignalInfo GetSignalInfo();
    int32_t GetAudioSampleRate();
    void SetStreamingLED(int32_t on);
    bool ReadEDID(uint8_t* buffer);
    bool WriteEDID(const uint8_t* data);
    std::string GetFirmwareVersionString();
    // Nothing in the system calls it: the controller's firmware from an
    // image file. True: the outcome is in the posted firmware statuses.
    bool UpdateFirmware(const std::string& path);

    // Service operations nothing in the system calls.
    bool ResetController();
    int32_t GetInputSelection(int32_t* index, bool* lineInput) const;
    bool SetLEDPattern(int pattern);
    int32_t GetReservedValue() const { return 0; }
    int64_t GetReservedPair() const { return 0; }
    void DumpReceiverRegisters();
    uint8_t ReadScriptRegisters();
    void WriteReceiverRegister(int32_t bank, int32_t reg, int32_t value);
    uint8_t ReadReceiverRegister(int32_t bank, int32_t reg);

    // The gain register value for a gain in decibels: 2 x dB + 123 within
    // -51.5..12 dB.
    static int32_t GainRegisterValue(float decibels);

private:
    void OpenChip();

    std::shared_ptr<KX200_Transport> mTransport;
    std::unique_ptr<KX200_Chip> mChip;
    int32_t mLastWidth = 0;
    int32_t mLastHeight = 0;
    double mLastFrameRate = 0.0;
    uint8_t mLastInterlaced = 0;
    int32_t mLastInputIndex = 0;
    int32_t mLastAudioMode = 0;
    std::atomic<SorrelRTBoardState> mState{kSorrelRTBoardIdle};
    bool mMonitorStarted = false;
};
