#pragma once

#include "engine/usb/chip/KX200_BoardIdentity.h"
#include "engine/usb/chip/KX200_SignalInfo.h"
#include "engine/usb/transport/KX200_Transport.h"

#include <cstdint>
#include <memory>
#include <string>

struct KX200_ChipContext;

// The capture chip of one board: bring-up and shut-down, the signal, input
// selection, picture, colour range and gain, LEDs, EDID and firmware. Owns
// the chip context through which all device access runs, and the identity
// record the context refers to. No lock of its own: callers serialise, and
// long operations keep the polling away with the host-access bracket.
class KX200_Impl {
public:
    KX200_Impl(std::shared_ptr<KX200_Transport> transport, uint16_t vendorID, uint16_t productID);
    virtual ~KX200_Impl();

    KX200_Impl(const KX200_Impl&) = delete;
    KX200_Impl& operator=(const KX200_Impl&) = delete;

    KX200_ChipContext* GetContext() const { return mContext.get(); }

    // 0 on success.
    virtual int32_t Open() = 0;
    virtual int32_t Close() = 0;
    bool ResetController();
    virtual KX200_SignalInfo GetSignalInfo() = 0;
    virtual void StartSignalMonitor() = 0;
    virtual int32_t GetAudioSampleRate() = 0;
    // Gain register value 0..147.
    virtual void SetAudioGain(int32_t value) = 0;
    virtual void SetBrightness(uint8_t value) = 0;
    virtual int32_t SetHue(uint8_t value) = 0;
    virtual int32_t SetSaturation(uint8_t value) = 0;
    virtual int32_t SetContrast(uint8_t value) = 0;
    // 1 full range, 0 limited.
    virtual void SetColorRange(int32_t flag) = 0;
    virtual bool IsInputFullRange() = 0;
    void SetAnimationFolder(const std::string& folder);
    bool SetLEDPattern(int pattern);
    std::string GetFirmwareVersion();
    // The controller's firmware from an image file. True: the outcome is in
    // the posted firmware statuses.
    bool UpdateFirmware(const std::string& path);
    bool WriteEDID(const uint8_t* data);
    bool ReadEDID(uint8_t* buffer);
    virtual void DumpReceiverRegisters() = 0;
    virtual uint8_t ReadScriptRegisters() = 0;
    virtual void WriteReceiverRegister(uint8_t bank, uint8_t reg, uint8_t value) = 0;
    virtual uint8_t ReadReceiverRegister(uint8_t bank, uint8_t reg) = 0;
    virtual int32_t SelectInput(int32_t input, int32_t audio) = 0;

protected:
    // The interlace rule of both versions: 1920 x 540, 720 x 288 and 720 x
    // 240 are fields of an interlaced frame of twice the height.
    static KX200_SignalInfo Report(int32_t width, int32_t height, int32_t rate, int32_t fractional);

private:
    std::unique_ptr<KX200_BoardIdentity> mIdentity;
    std::unique_ptr<KX200_ChipContext> mContext;
};
