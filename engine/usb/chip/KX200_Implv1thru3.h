#pragma once

#include "engine/usb/chip/KX200_Impl.h"

// The chip of generation 1-3 boards: receiver and digitiser, SD decoder,
// audio codec, pass-through transmitter and system controller, driven
// register by register.
class KX200_Implv1thru3 : public KX200_Impl {
public:
    using KX200_Impl::KX200_Impl;

    // The bring-up's result: -1 for an identity it does not accept.
    int32_t Open() override;
    int32_t Close() override;
    KX200_SignalInfo GetSignalInfo() override;
    void StartSignalMonitor() override;
    int32_t GetAudioSampleRate() override;
    void SetAudioGain(int32_t value) override;
    void SetBrightness(uint8_t value) override;
    int32_t SetHue(uint8_t value) override;
    int32_t SetSaturation(uint8_t value) override;
    int32_t SetContrast(uint8_t value) override;
    // Any non-zero flag selects full range.
    void SetColorRange(int32_t flag) override;
    bool IsInputFullRange() override;
    void DumpReceiverRegisters() override;
    uint8_t ReadScriptRegisters() override;
    void WriteReceiverRegister(uint8_t bank, uint8_t reg, uint8_t value) override;
    uint8_t ReadReceiverRegister(uint8_t bank, uint8_t reg) override;
    // Chip input 0-6 to input type 5, 6, 2, 0, 4, 3, 1 (0 above 6); audio 1
    // takes the sound from the analog line input.
    int32_t SelectInput(int32_t input, int32_t audio) override;
};
