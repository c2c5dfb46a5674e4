#pragma once

#include "engine/usb/chip/KX200_Impl.h"
#include "engine/usb/chip/KX200_V4PictureBlock.h"

#include <memory>

class KX200_Mac_I2C_IO;

// The chip of the generation-4 device (product 118): short commands to the
// board's controller at 7-bit address 0x32 instead of register work. Its own
// I2C object talks to the controller directly for the maker's vendor id and
// through the window for any other.
class KX200_Implv4 : public KX200_Impl {
public:
    static constexpr uint8_t kControllerAddress = 0x32;
    static constexpr uint8_t kCommandCapture = 0x10;
    static constexpr uint8_t kCommandStatus = 0x04;
    static constexpr uint8_t kCommandPicture = 0x12;
    static constexpr uint8_t kCommandAudio = 0x3A;

    KX200_Implv4(std::shared_ptr<KX200_Transport> transport, uint16_t vendorID, uint16_t productID);
    ~KX200_Implv4() override;

    int32_t Open() override;
    int32_t Close() override;
    KX200_SignalInfo GetSignalInfo() override;
    void StartSignalMonitor() override {}
    int32_t GetAudioSampleRate() override;
    void SetAudioGain(int32_t) override {}
    void SetBrightness(uint8_t value) override;
    int32_t SetHue(uint8_t value) override;
    int32_t SetSaturation(uint8_t value) override;
    int32_t SetContrast(uint8_t value) override;
    // 1 full range; 0 and 2 limited; larger flags leave the block as read.
    void SetColorRange(int32_t flag) override;
    bool IsInputFullRange() override;
    void DumpReceiverRegisters() override {}
    uint8_t ReadScriptRegisters() override { return 0; }
    void WriteReceiverRegister(uint8_t, uint8_t, uint8_t) override {}
    uint8_t ReadReceiverRegister(uint8_t, uint8_t) override { return 0; }
    // Sets the audio block's line-input byte; the input number is not used.
    int32_t SelectInput(int32_t input, int32_t audio) override;

    // One-command services nothing calls: the blocks read and written as
    // they are, and the capture command with the state bit inverted.
    int32_t ReadStatusBlock(uint8_t block[12]);
    int32_t WriteStatusBlock(const uint8_t block[12]);
    int32_t ReadPictureBlock(uint8_t block[KX200_V4PictureBlock::kSize]);
    int32_t WritePictureBlock(const uint8_t block[KX200_V4PictureBlock::kSize]);
    int32_t ReadAudioBlock(uint8_t block[4]);
    int32_t WriteAudioBlock(const uint8_t block[4]);
    int32_t SendCaptureInverted(uint8_t state);

private:
    // Command then read; the transfer's result (0 success).
    int32_t Read(uint8_t command, uint8_t* buffer, uint32_t count);
    int32_t Write(uint8_t command, const uint8_t* bytes, uint32_t count);
    // Reads the picture block, changes one byte, writes it back.
    int32_t SetPictureByte(int index, uint8_t value);

    std::unique_ptr<KX200_Mac_I2C_IO> mI2C;
};
