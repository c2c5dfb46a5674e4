/*
 * Carries I2C traffic between the host and the devices on the board, on top of the register and
 * control calls that take the chip context. Transfer is the centre: it picks the direct path or
 * the controller's window, and the controller commands and EDID access are built on it. The EDID
 * methods send an open command first and a close command last. Whether the device is generation 4
 * is settled once in the constructor and then decides the path, the busy polling and the use of
 * the controller pin.
 */
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"

#include "engine/core/KTAVMakerVendorIDs.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ChipSetup.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"
#include "engine/usb/chip/KX200_RegisterScript.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

#include <cstring>
#include <vector>

namespace {

constexpr uint8_t kControllerAddress = kKX200SystemController >> 1;
constexpr uint8_t kEDIDAddress = kKX200EDIDMemory >> 1;
constexpr uint8_t kControllerPin = 52;

// A null context or identity counts as not generation 4.
bool IdentityIsGeneration4(const KX200_ChipContext* context)
{
    return context && context->identity && context->identity->vendorID == kKTAVMakerUSBVendorID &&
           context->identity->productID == 118;
}

} // namespace

KX200_Mac_I2C_IO::KX200_Mac_I2C_IO(KX200_ChipContext* context)
    : mContext(context)
    , mGeneration4(IdentityIsGeneration4(context))
{
}

KX200_Mac_I2C_IO::~KX200_Mac_I2C_IO() = default;

// The address is ignored: both updater transfers talk to the loader. The read happens only after
// the write has succeeded, and a count of zero skips its half.
int32_t KX200_Mac_I2C_IO::UpdaterTransfer(uint8_t, uint32_t writeCount, const uint8_t* writeBytes, uint32_t readCount,
                                          uint8_t* readBuffer)
{
    if (writeCount != 0 && !KX200_WriteI2C(*mContext, kKX200Loader, writeBytes, writeCount))
        return 0;
    if (readCount != 0 && !KX200_ReadI2C(*mContext, kKX200Loader, readBuffer, readCount))
        return 0;
    return 1;
}

int32_t KX200_Mac_I2C_IO::UpdaterTransferSlow(uint8_t, uint32_t writeCount, const uint8_t* writeBytes,
                                              uint32_t readCount, uint8_t* readBuffer)
{
    if (writeCount != 0 && !KX200_WriteI2C(*mContext, kKX200Loader, writeBytes, writeCount))
        return 0;
    // Blocks the caller for two seconds, even when nothing is read back.
    KX200_DelayMs(2000);
    if (readCount != 0 && !KX200_ReadI2C(*mContext, kKX200Loader, readBuffer, readCount))
        return 0;
    return 1;
}

int32_t KX200_Mac_I2C_IO::Transfer(uint8_t address, uint32_t writeCount, const uint8_t* writeBytes,
                                   uint32_t readCount, uint8_t* readBuffer)
{
    // Callers pass 7-bit addresses and the bus calls take the shifted form: 0x32 becomes 0x64.
    const uint8_t device = static_cast<uint8_t>(address << 1);
    if (mGeneration4 && (address == 0x30 || address == 0x32)) {
        if (writeCount != 0)
            KX200_WriteI2C(*mContext, device, writeBytes, writeCount);
        if (readCount != 0)
            KX200_ReadI2C(*mContext, device, readBuffer, readCount);
        return 0;
    }
    // One window transaction carries only so much.
    if (readCount > kMaxRead || (readCount != 0 && writeCount > kMaxWriteWithRead) ||
        (readCount == 0 && writeCount > kMaxWriteOnly))
        return 0;

    // A window frame that asks for a read holds device + 1, the read count and the data; a plain
    // write holds the device and the data. Both limits therefore come to 31 bytes: 2 + 29 and 1 +
    // 30.
    if (writeCount != 0) {
        std::vector<uint8_t> frame;
        uint8_t target = kKX200Window;
        if (readCount != 0) {
            frame = {static_cast<uint8_t>(device + 1), static_cast<uint8_t>(readCount)};
        } else if (device == kKX200SDDecoder || device == kKX200SystemRegisters || device == kKX200Receiver) {
            // These three are written under their own address, so the frame needs no device byte.
            target = device;
        } else {
            frame = {device};
        }
        frame.insert(frame.end(), writeBytes, writeBytes + writeCount);
        if (!KX200_WriteI2C(*mContext, target, frame.data(), static_cast<uint32_t>(frame.size())))
            return 0;
    }
    if (writeCount != 0 && readCount != 0 && mGeneration4) {
        // Polls the busy byte up to ten times, 10 ms apart, before fetching the answer. After the
        // tenth try the read goes ahead anyway.
        for (int i = 0; i < 10; ++i) {
            uint8_t busy = 0;
            KX200_ReadI2C(*mContext, kKX200BusyByte, &busy, 1);
            if (busy == 0)
                break;
            KX200_DelayMs(10);
        }
    }
    if (readCount != 0) {
        // Reading into scratch leaves the caller's buffer untouched when the read fails.
        uint8_t scratch[kMaxRead] = {};
        if (!KX200_ReadI2C(*mContext, kKX200Window, scratch, readCount))
            return 0;
        std::memcpy(readBuffer, scratch, readCount);
    }
    return 1;
}

int32_t KX200_Mac_I2C_IO::SetGPIO(uint8_t pin, uint8_t level)
{
    // Pin 52 at level 1 gives 0x34 + 0x100 + 0x4000 = 0x4134; level 0 gives 0x4034.
    KX200_SetGPIOWord(*mContext, static_cast<uint16_t>(pin + (level << 8) + 0x4000));
    return 0;
}

int32_t KX200_Mac_I2C_IO::GetGPIO(uint8_t pin)
{
    // The signed cast turns a 0xFF byte into -1.
    return static_cast<int8_t>(KX200_GetGPIO(*mContext, pin));
}

bool KX200_Mac_I2C_IO::SendControllerCommand(uint8_t command, uint32_t readCount, uint8_t* answer)
{
    // With a read count of 0 the answer may be null, since Transfer does not touch it then.
    const uint8_t bytes[3] = {kSorrelControllerPrefix[0], kSorrelControllerPrefix[1], command};
    return Transfer(kControllerAddress, 3, bytes, readCount, answer) == 1;
}

void KX200_Mac_I2C_IO::WaitForController()
{
    if (mGeneration4)
        return;
    // Asks for as long as the controller says it is waiting.
    for (;;) {
        // The pause comes before each question, so even a ready controller costs 100 ms.
        KX200_DelayMs(100);
        uint8_t answer[3] = {};
        SendControllerCommand(kSorrelControllerPresence, 3, answer);
        const bool present = answer[0] == kSorrelControllerPresent[0] && answer[1] == kSorrelControllerPresent[1];
        if (present && answer[2] == kSorrelControllerWaiting) {
            SetGPIO(kControllerPin, 0);
            continue;
        }
        // A matching first byte ends the wait without touching the pin; otherwise only the exact
        // busy answer pulls it low before returning.
        if (answer[0] == kSorrelControllerPresent[0])
            return;
        if (std::memcmp(answer, kSorrelControllerBusy, 3) == 0)
            SetGPIO(kControllerPin, 0);
        return;
    }
}

void KX200_Mac_I2C_IO::NoOperation() {}

void KX200_Mac_I2C_IO::PowerUpV4()
{
    mContext->ControlTransfer(kKX200RequestMode, 0, 0, nullptr, 0, false);
    // The timing capability is recorded only if the request is accepted and there is receiver
    // state to hold it.
    if (mContext->ControlTransfer(kKX200RequestTiming, 100, 0, nullptr, 0, false) >= 0 && mContext->receiver)
        mContext->receiver->capabilityFlags |= kKX200CapTiming;
    KX200_SetGPIOWord(*mContext, 0xC000 + kKX200PinInput);
    KX200_SetGPIOWord(*mContext, 0x4100 + kKX200PinData);
    // Asks at most 100 times with no pause between; power-up ends the same way whether or not the
    // pin went high.
    for (int i = 0; i < 100; ++i)
        if (KX200_GetGPIO(*mContext, kKX200PinInput) == 1)
            break;
}

bool KX200_Mac_I2C_IO::WriteEDIDMemory(const uint8_t* data)
{
    SendControllerCommand(kSorrelControllerOpenEDID, 0, nullptr);
    KX200_DelayMs(10);
    bool matched = true;
    for (uint32_t offset = 0; offset < kEDIDBytes && matched; offset += 8) {
        // The highest offset is 248, so it fits the single address byte.
        const uint8_t at = static_cast<uint8_t>(offset);
        uint8_t block[8] = {};
        Transfer(kEDIDAddress, 1, &at, 8, block);
        if (std::memcmp(block, data + offset, 8) == 0)
            continue;
        uint8_t write[9] = {at};
        std::memcpy(write + 1, data + offset, 8);
        Transfer(kEDIDAddress, 9, write, 0, nullptr);
        // Gives the memory time to store the block before it is read back.
        KX200_DelayMs(12);
        Transfer(kEDIDAddress, 1, &at, 8, block);
        // If a window read fails, block still holds the bytes that differed, so this counts as a
        // mismatch and ends the loop. The close command below is sent either way.
        matched = std::memcmp(block, data + offset, 8) == 0;
    }
    SendControllerCommand(kSorrelControllerCloseEDID, 0, nullptr);
    KX200_DelayMs(10);
    return matched;
}

bool KX200_Mac_I2C_IO::ReadEDIDMemory(uint8_t* buffer)
{
    SendControllerCommand(kSorrelControllerOpenEDID, 0, nullptr);
    KX200_DelayMs(10);
    for (uint32_t offset = 0; offset < kEDIDBytes; offset += 8) {
        const uint8_t at = static_cast<uint8_t>(offset);
        Transfer(kEDIDAddress, 1, &at, 8, buffer + offset);
    }
    SendControllerCommand(kSorrelControllerCloseEDID, 0, nullptr);
    KX200_DelayMs(10);
    return true;
}

void KX200_Mac_I2C_IO::BeginHostAccess()
{
    KX200_BeginHostAccess(*mContext);
}

void KX200_Mac_I2C_IO::EndHostAccess()
{
    KX200_EndHostAccess(*mContext);
}

bool KX200_Mac_I2C_IO::IsControllerBusy()
{
    uint8_t busy = 0;
    // A failed read counts as not busy.
    return KX200_ReadI2C(*mContext, kKX200BusyByte, &busy, 1) && busy != 0;
}

void KX200_Mac_I2C_IO::SetControllerPinHigh()
{
    if (!mGeneration4)
        SetGPIO(kControllerPin, 1);
}

void KX200_Mac_I2C_IO::SetControllerPinLow()
{
    if (!mGeneration4)
        SetGPIO(kControllerPin, 0);
}

void KX200_Mac_I2C_IO::SetupSystemRegistersV4()
{
    KX200_ChipContext& c = *mContext;
    if (KX200_ReadSysReg(c, 0x3B) != 0)
        KX200_WriteSysReg(c, 0x3B, 2);
    KX200_WriteSysReg(c, 0x20, 5);
    KX200_WriteSysReg(c, 0x00, 0);
    KX200_WriteSysReg(c, 0x10, 0xFE);
    // Register 0x01 is written 3, 3 and 2, each time after a read whose value is not used and
    // before 0x11 gets 0xFC.
    for (int i = 0; i < 3; ++i) {
        KX200_ReadSysReg(c, 0x01);
        KX200_WriteSysReg(c, 0x01, i < 2 ? 3 : 2);
        KX200_WriteSysReg(c, 0x11, 0xFC);
    }
    for (uint8_t value : {0x15, 0x05, 0x05}) {
        KX200_ReadSysReg(c, 0x20);
        KX200_WriteSysReg(c, 0x20, value);
    }
}

uint8_t KX200_Mac_I2C_IO::ReadRxReg(uint8_t bank, uint8_t reg)
{
    return KX200_ReadRxReg(*mContext, bank, reg);
}

bool KX200_Mac_I2C_IO::WriteRxReg(uint8_t bank, uint8_t reg, uint8_t value)
{
    return KX200_WriteRxReg(*mContext, bank, reg, value);
}

uint8_t KX200_Mac_I2C_IO::ReadDecoderReg(uint8_t reg)
{
    return KX200_ReadRegister8(*mContext, kKX200SDDecoder, reg);
}

bool KX200_Mac_I2C_IO::ReadTxBlock(uint8_t reg, uint8_t* buffer, uint32_t count)
{
    return KX200_ReadTxBlock(*mContext, reg, buffer, count);
}

bool KX200_Mac_I2C_IO::WriteTxBlock(uint8_t reg, const uint8_t* bytes, uint32_t count)
{
    return KX200_WriteTxBlock(*mContext, reg, bytes, count);
}

uint8_t KX200_Mac_I2C_IO::ReadTxReg(uint8_t reg)
{
    return KX200_ReadTxReg(*mContext, reg);
}

bool KX200_Mac_I2C_IO::WriteTxReg(uint8_t reg, uint8_t value)
{
    return KX200_WriteTxReg(*mContext, reg, value);
}

int32_t KX200_Mac_I2C_IO::AlwaysOne()
{
    return 1;
}

bool KX200_Mac_I2C_IO::RestartController()
{
    KX200_BeginHostAccess(*mContext);
    KX200_SetupSystemRegisters(*mContext);
    bool restarted = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        uint8_t answer[3] = {};
        // Silence is the goal here: a command that fails means the controller went quiet.
        if (!SendControllerCommand(kSorrelControllerStatus, 3, answer)) {
            restarted = true;
            break;
        }
        // The pin goes high here, and WaitForController lowers it while the controller says it is
        // waiting. Except on generation 4, an answered attempt takes at least 100 + 100 + 1000 ms.
        SetControllerPinHigh();
        KX200_DelayMs(100);
        WaitForController();
        KX200_DelayMs(1000);
    }
    // Both ways out of the loop pass here, so the host access begun above is ended.
    KX200_EndHostAccess(*mContext);
    return restarted;
}
