/*
 * Carries register, raw I2C, GPIO, serial bus and memory accesses to the board as vendor control
 * transfers. Register calls for the single chips funnel into KX200_WriteRegister and
 * KX200_ReadRegister, which choose between a direct request and the system controller's window by
 * the context's window flag. Serial bus calls try request 0xC3 first and fall back to clocking the
 * GPIO pins one level at a time. Failures come back as false or as a filler value such as 255 or
 * 0xFFFF, which a register may also hold.
 */
#include "engine/usb/chip/KX200_RegisterAccess.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ControllerLink.h"
#include "engine/usb/chip/KX200_Delay.h"

#include <utility>
#include <vector>

namespace {

bool Succeeded(int32_t status)
{
    return status >= 0;
}

// Compares only the low 12 bits of the product ID: 1328 is 0x530, so 0x1530 matches as well.
// Without an identity the board counts as not serial.
bool IsSerialBoard(const KX200_ChipContext& context)
{
    return context.identity && (context.identity->productID & 0xFFF) == 1328;
}

// No receiver state means no capabilities, which sends the serial calls straight to the GPIO pins.
uint8_t Capabilities(const KX200_ChipContext& context)
{
    return context.receiver ? context.receiver->capabilityFlags : 0;
}

// The level travels in bit 8 of the GPIO word: pin 0x34 high is 0x134, low is 0x034. The outcome
// of the write is dropped, and the delay runs after it so that the level holds before the next
// step.
void Pin(KX200_ChipContext& context, uint8_t pin, int level, int64_t delayNs)
{
    KX200_SetGPIOWord(context, static_cast<uint16_t>((level ? 0x100 : 0) + pin));
    KX200_Delay(delayNs);
}

// Clocks out 16 bits, bit 15 first.
void ShiftOut(KX200_ChipContext& context, uint16_t word, int64_t delayNs)
{
    // The data level is set while the clock is low and stays put through the high phase. The clock
    // ends low, as the next word expects. One word takes 48 pin writes, each with its delay.
    for (int bit = 15; bit >= 0; --bit) {
        Pin(context, kKX200PinData, (word >> bit) & 1, delayNs);
        Pin(context, kKX200PinClock, 1, delayNs);
        Pin(context, kKX200PinClock, 0, delayNs);
    }
}

} // namespace

// Blocks the calling thread in 1 ms steps for as long as the flag is set, with no time limit, so
// the flag has to be cleared from elsewhere.
void KX200_WaitWhilePaused(KX200_ChipContext& context)
{
    while (context.pauseFlag != 0)
        KX200_DelayMs(1);
}

bool KX200_WriteI2C(KX200_ChipContext& context, uint8_t address, const uint8_t* bytes, uint32_t count)
{
    KX200_WaitWhilePaused(context);
    // The address is folded into the request value, so 0xA4 becomes 0x50A4, and the index stays 0
    // because a raw transfer has no register number. The last argument gives the direction: false
    // sends, true reads.
    return Succeeded(context.ControlTransfer(kKX200RequestI2C, static_cast<uint16_t>(kKX200RawI2CBase + address), 0,
                                             const_cast<uint8_t*>(bytes), count, false));
}

bool KX200_ReadI2C(KX200_ChipContext& context, uint8_t address, uint8_t* buffer, uint32_t count)
{
    KX200_WaitWhilePaused(context);
    return Succeeded(context.ControlTransfer(kKX200RequestI2C, static_cast<uint16_t>(kKX200RawI2CBase + address), 0,
                                             buffer, count, true));
}

bool KX200_WriteRegister(KX200_ChipContext& context, uint8_t address, uint8_t reg, const uint8_t* bytes,
                         uint32_t count)
{
    // The direct request carries the bus address in its value and the register in its index, so
    // the data holds register contents alone.
    if (!context.windowFlag)
        return Succeeded(context.ControlTransfer(kKX200RequestI2C, address, reg, const_cast<uint8_t*>(bytes), count,
                                                 false));
    // The limit counts data bytes without the register number: 64 bytes make a 65-byte window
    // transfer, while 65 are refused before anything is sent.
    if (count > 64)
        return false;
    // Through the window there is no index field, so the register number has to lead the data.
    std::vector<uint8_t> data{reg};
    data.insert(data.end(), bytes, bytes + count);
    return Controller_Transfer(context, address, static_cast<uint32_t>(data.size()), data.data(), 0, nullptr);
}

bool KX200_ReadRegister(KX200_ChipContext& context, uint8_t address, uint8_t reg, uint8_t* buffer, uint32_t count)
{
    if (!context.windowFlag)
        return Succeeded(context.ControlTransfer(kKX200RequestI2C, address, reg, buffer, count, true));
    // Writes the one-byte register number, then reads count bytes back in the same controller
    // transfer.
    return Controller_Transfer(context, address, 1, &reg, count, buffer);
}

bool KX200_WriteRegister8(KX200_ChipContext& context, uint8_t address, uint8_t reg, uint8_t value)
{
    return KX200_WriteRegister(context, address, reg, &value, 1);
}

// A register that really holds 0xFF looks like a failed read in the return value alone; pass
// success where the difference matters, as KX200_SetSysRegBit does before writing a value back.
uint8_t KX200_ReadRegister8(KX200_ChipContext& context, uint8_t address, uint8_t reg, bool* success)
{
    uint8_t value = 0;
    const bool ok = KX200_ReadRegister(context, address, reg, &value, 1);
    if (success)
        *success = ok;
    return ok ? value : 255;
}

uint8_t KX200_ReadSysReg(KX200_ChipContext& context, uint8_t reg)
{
    return KX200_ReadRegister8(context, kKX200SystemRegisters, reg);
}

bool KX200_WriteSysReg(KX200_ChipContext& context, uint8_t reg, uint8_t value)
{
    return KX200_WriteRegister8(context, kKX200SystemRegisters, reg, value);
}

bool KX200_WriteRxReg(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t value)
{
    // The bank goes first, and && skips the register write when selecting it fails, since the
    // value would otherwise land in whatever bank was active. The bank stays selected afterwards.
    return KX200_WriteRegister8(context, kKX200Receiver, 0, bank) &&
           KX200_WriteRegister8(context, kKX200Receiver, reg, value);
}

uint8_t KX200_ReadRxReg(KX200_ChipContext& context, uint8_t bank, uint8_t reg)
{
    if (!KX200_WriteRegister8(context, kKX200Receiver, 0, bank))
        return 0;
    return KX200_ReadRegister8(context, kKX200Receiver, reg);
}

bool KX200_WriteTxReg(KX200_ChipContext& context, uint8_t reg, uint8_t value)
{
    return KX200_WriteRegister8(context, kKX200Transmitter, reg, value);
}

uint8_t KX200_ReadTxReg(KX200_ChipContext& context, uint8_t reg)
{
    return KX200_ReadRegister8(context, kKX200Transmitter, reg);
}

bool KX200_WriteTxBlock(KX200_ChipContext& context, uint8_t reg, const uint8_t* bytes, uint32_t count)
{
    return KX200_WriteRegister(context, kKX200Transmitter, reg, bytes, count);
}

bool KX200_ReadTxBlock(KX200_ChipContext& context, uint8_t reg, uint8_t* buffer, uint32_t count)
{
    return KX200_ReadRegister(context, kKX200Transmitter, reg, buffer, count);
}

// The whole word travels in the request value, so there is no data stage.
bool KX200_SetGPIOWord(KX200_ChipContext& context, uint16_t word)
{
    return Succeeded(context.ControlTransfer(kKX200RequestGPIO, word, 0, nullptr, 0, false));
}

uint8_t KX200_GetGPIO(KX200_ChipContext& context, uint8_t pin)
{
    uint8_t level = 0;
    if (!Succeeded(context.ControlTransfer(kKX200RequestGPIO, pin, 0, &level, 1, true)))
        return 255;
    return level;
}

void KX200_Delay(int64_t nanoseconds)
{
    KX200_DelayNs(nanoseconds);
}

// A failed read counts as 1, so a bit-banged read in which every pin read fails yields 0xFFFF, the
// value KX200_SerialRead also returns for a board without this bus.
int KX200_ReadSerialDataPin(KX200_ChipContext& context)
{
    uint8_t level = 0;
    if (!Succeeded(context.ControlTransfer(kKX200RequestGPIO, kKX200PinInput, 0, &level, 1, true)))
        return 1;
    return level != 0 ? 1 : 0;
}

bool KX200_SerialWrite(KX200_ChipContext& context, uint16_t reg, uint16_t value, int64_t delayNs)
{
    if (!IsSerialBoard(context))
        return false;
    // Both conditions must hold to finish here: without the capability flag the request is not
    // tried, and when the transfer fails the same write is repeated over the GPIO pins. The
    // request carries the data in its value and the register in its index.
    if ((Capabilities(context) & kKX200CapSerialRequest) &&
        Succeeded(context.ControlTransfer(kKX200RequestSerial, value, reg, nullptr, 0, false))) {
        KX200_Delay(delayNs);
        return true;
    }
    return KX200_BitBangWrite(context, reg, value, delayNs);
}

uint16_t KX200_SerialRead(KX200_ChipContext& context, uint16_t reg, int64_t delayNs)
{
    if (!IsSerialBoard(context))
        return 0xFFFF;
    if (Capabilities(context) & kKX200CapSerialRequest) {
        uint8_t bytes[2] = {};
        if (Succeeded(context.ControlTransfer(kKX200RequestSerial, 0, reg, bytes, 2, true))) {
            KX200_Delay(delayNs);
            // The low byte arrives first: 0x34, 0x12 gives 0x1234.
            return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
        }
    }
    return KX200_BitBangRead(context, reg, delayNs);
}

// Returns true whatever happens on the pins, because the pin helper drops the outcome of each GPIO
// write.
bool KX200_BitBangWrite(KX200_ChipContext& context, uint16_t reg, uint16_t value, int64_t delayNs)
{
    // A frame opens with the clock low and select taken high, then low. Select stays low through
    // both words and its return to high closes the frame.
    Pin(context, kKX200PinClock, 0, delayNs);
    Pin(context, kKX200PinSelect, 1, delayNs);
    Pin(context, kKX200PinSelect, 0, delayNs);
    // Register numbers have 12 bits; the mask also keeps bit 15 clear, which marks a write, as a
    // read sets it.
    ShiftOut(context, static_cast<uint16_t>(reg & 0xFFF), delayNs);
    KX200_Delay(100);
    ShiftOut(context, value, delayNs);
    Pin(context, kKX200PinClock, 0, delayNs);
    Pin(context, kKX200PinSelect, 1, delayNs);
    return true;
}

uint16_t KX200_BitBangRead(KX200_ChipContext& context, uint16_t reg, int64_t delayNs)
{
    Pin(context, kKX200PinClock, 0, delayNs);
    Pin(context, kKX200PinSelect, 1, delayNs);
    Pin(context, kKX200PinSelect, 0, delayNs);
    // Bit 15 marks a read: register 0x1F is sent as 0x801F. The longer 200 ns pause comes before
    // the first data bit is clocked in.
    ShiftOut(context, static_cast<uint16_t>((reg & 0xFFF) + 0x8000), delayNs);
    KX200_Delay(200);
    uint16_t value = 0;
    // Bits arrive highest first. Each is sampled after the clock has gone high and before it
    // falls, so moving the pin read past the falling edge would change which bit is seen.
    for (int bit = 15; bit >= 0; --bit) {
        Pin(context, kKX200PinClock, 1, delayNs);
        value = static_cast<uint16_t>(value | KX200_ReadSerialDataPin(context) << bit);
        KX200_Delay(delayNs);
        Pin(context, kKX200PinClock, 0, delayNs);
    }
    Pin(context, kKX200PinClock, 0, delayNs);
    Pin(context, kKX200PinSelect, 1, delayNs);
    return value;
}

bool KX200_WriteDecoderReg(KX200_ChipContext& context, uint8_t reg, uint8_t value)
{
    return KX200_WriteRegister8(context, kKX200SDDecoder, reg, value);
}

uint8_t KX200_ReadDecoderReg(KX200_ChipContext& context, uint8_t reg)
{
    return KX200_ReadRegister8(context, kKX200SDDecoder, reg);
}

bool KX200_WriteCodecReg(KX200_ChipContext& context, uint8_t reg, uint8_t value)
{
    return KX200_WriteRegister8(context, kKX200Codec, reg, value);
}

uint8_t KX200_ReadCodecReg(KX200_ChipContext& context, uint8_t reg)
{
    return KX200_ReadRegister8(context, kKX200Codec, reg);
}

bool KX200_WriteMemory(KX200_ChipContext& context, uint32_t address, const uint8_t* bytes, uint32_t count)
{
    // The 32-bit address is split over two 16-bit fields: 0x00123456 gives value 0x3456 and index
    // 0x0012.
    return Succeeded(context.ControlTransfer(kKX200RequestMemory, static_cast<uint16_t>(address & 0xFFFF),
                                             static_cast<uint16_t>(address >> 16), const_cast<uint8_t*>(bytes), count,
                                             false));
}

bool KX200_ReadMemory(KX200_ChipContext& context, uint32_t address, uint8_t* buffer, uint32_t count)
{
    return Succeeded(context.ControlTransfer(kKX200RequestMemory, static_cast<uint16_t>(address & 0xFFFF),
                                             static_cast<uint16_t>(address >> 16), buffer, count, true));
}

// Goes out as a direct request whatever the window flag says, unlike KX200_WriteRegister.
bool KX200_WriteRequestC0(KX200_ChipContext& context, uint16_t value, uint16_t index, const uint8_t* bytes,
                          uint32_t count)
{
    return Succeeded(context.ControlTransfer(kKX200RequestI2C, value, index, const_cast<uint8_t*>(bytes), count, false));
}

bool KX200_ReadRequestC0(KX200_ChipContext& context, uint16_t value, uint16_t index, uint8_t* buffer, uint32_t count)
{
    return Succeeded(context.ControlTransfer(kKX200RequestI2C, value, index, buffer, count, true));
}

bool KX200_WriteRequestC0Byte(KX200_ChipContext& context, uint16_t value, uint16_t index, uint8_t byte)
{
    return KX200_WriteRequestC0(context, value, index, &byte, 1);
}

uint8_t KX200_ReadRequestC0Byte(KX200_ChipContext& context, uint16_t value, uint16_t index)
{
    uint8_t byte = 0;
    return KX200_ReadRequestC0(context, value, index, &byte, 1) ? byte : 255;
}

uint32_t KX200_ReadSysRegWord(KX200_ChipContext& context)
{
    // The register numbers are not contiguous, hence the table. Contents 0x11, 0x22, 0x33, 0x44 in
    // registers 0, 1, 16, 17 give 0x44332211.
    static constexpr uint8_t kRegisters[4] = {0, 1, 16, 17};
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= static_cast<uint32_t>(KX200_ReadSysReg(context, kRegisters[i])) << (8 * i);
    return word;
}

bool KX200_WriteSysRegWord(KX200_ChipContext& context, uint32_t word)
{
    static constexpr uint8_t kRegisters[4] = {0, 1, 16, 17};
    bool ok = true;
    // The write stands before && so that the remaining registers are still written after one
    // fails; the result is true only when all four succeed.
    for (int i = 0; i < 4; ++i)
        ok = KX200_WriteSysReg(context, kRegisters[i], static_cast<uint8_t>(word >> (8 * i))) && ok;
    return ok;
}

bool KX200_SetSysRegBit(KX200_ChipContext& context, uint16_t control)
{
    // With control 0x010A, bit 3 picks registers 1 and 17 and bits 0-2 give bit number 2, mask
    // 0x04. Bit 8 is set, so the bit is set in register 1; bit 15 is clear, so it is cleared in
    // register 17.
    const uint8_t low = (control & 0x8) ? 1 : 0;
    const uint8_t high = static_cast<uint8_t>(low + 16);
    const uint8_t mask = static_cast<uint8_t>(1u << (control & 0x7));
    bool ok = true;
    for (const auto& [reg, levelBit] : {std::pair<uint8_t, int>{low, 8}, std::pair<uint8_t, int>{high, 15}}) {
        bool read = false;
        uint8_t value = KX200_ReadRegister8(context, kKX200SystemRegisters, reg, &read);
        // A failed read must not be written back, as its filler 255 would set the other seven bits
        // too. The second register is still handled.
        if (!read) {
            ok = false;
            continue;
        }
        value = (control >> levelBit) & 1 ? static_cast<uint8_t>(value | mask) : static_cast<uint8_t>(value & ~mask);
        ok = KX200_WriteSysReg(context, reg, value) && ok;
    }
    return ok;
}

uint8_t KX200_ReadModeByte(KX200_ChipContext& context)
{
    uint8_t byte = 0;
    return Succeeded(context.ControlTransfer(kKX200RequestMode, 0, 0, &byte, 1, true)) ? byte : 255;
}

bool KX200_SendRequest(KX200_ChipContext& context, uint8_t request, uint16_t value, uint8_t index,
                       const uint8_t* bytes, uint32_t count)
{
    // The window flag fills the high byte: flag 1 with index 5 gives 0x0105.
    const uint16_t fullIndex = static_cast<uint16_t>((context.windowFlag & 0xFF) << 8 | index);
    return Succeeded(context.ControlTransfer(request, value, fullIndex, const_cast<uint8_t*>(bytes), count, false));
}

// Issues the request with no board or capability check and no fallback to the GPIO pins, which
// KX200_SerialRead adds.
uint16_t KX200_ReadRequestC3(KX200_ChipContext& context, uint16_t index)
{
    uint8_t bytes[2] = {};
    if (!Succeeded(context.ControlTransfer(kKX200RequestSerial, 0, index, bytes, 2, true)))
        return 0xFFFF;
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

bool KX200_WriteRequestC3(KX200_ChipContext& context, uint16_t value, uint16_t index)
{
    return Succeeded(context.ControlTransfer(kKX200RequestSerial, value, index, nullptr, 0, false));
}

void KX200_StepClock(KX200_ChipContext& context, int level, int64_t delayNs)
{
    Pin(context, kKX200PinClock, level, delayNs);
}

void KX200_StepSelect(KX200_ChipContext& context, int level, int64_t delayNs)
{
    Pin(context, kKX200PinSelect, level, delayNs);
}

void KX200_StepData(KX200_ChipContext& context, int level, int64_t delayNs)
{
    Pin(context, kKX200PinData, level, delayNs);
}

void KX200_BuildConfigurationBlock(uint8_t block[10], uint8_t byte5, uint8_t byte7)
{
    // Callers pass an uninitialised array, so bytes 2-4, 6 and 8 need this clearing before the
    // block is sent.
    for (int i = 0; i < 10; ++i)
        block[i] = 0;
    block[0] = kKX200ConfigurationMarker[0];
    block[1] = kKX200ConfigurationMarker[1];
    block[5] = byte5;
    block[7] = byte7;
    block[9] = kKX200ConfigurationEndMarker;
}

bool KX200_SendConfigurationBlock(KX200_ChipContext& context, uint8_t byte5, uint8_t byte7)
{
    uint8_t block[10];
    KX200_BuildConfigurationBlock(block, byte5, byte7);
    return Succeeded(context.ControlTransfer(kKX200RequestConfiguration, 0, 0, block, sizeof block, false));
}
