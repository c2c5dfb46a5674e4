#pragma once

#include "platform/iokit/SorrelConfigurationBlockValues.h"

#include <cstdint>

struct KX200_ChipContext;

// The host's road to every chip of a Sorrel board: vendor requests on the
// default pipe, with the capture chip as I2C master, GPIO port and serial
// bus master. Transfers succeed when their status is not negative.

// Vendor requests.
inline constexpr uint8_t kKX200RequestI2C = 0xC0;
inline constexpr uint8_t kKX200RequestGPIO = 0xC1;
inline constexpr uint8_t kKX200RequestMode = 0xC2;
inline constexpr uint8_t kKX200RequestSerial = 0xC3;
inline constexpr uint8_t kKX200RequestScriptConverted = 0xC5;
inline constexpr uint8_t kKX200RequestScript = 0xC6;
inline constexpr uint8_t kKX200RequestTiming = 0xC7;
inline constexpr uint8_t kKX200RequestConfiguration = 0xEC;
inline constexpr uint8_t kKX200RequestMemory = 0xA0;
// Raw I2C transfers carry 0x5000 + the 8-bit address as their value.
inline constexpr uint16_t kKX200RawI2CBase = 0x5000;

// 8-bit bus addresses.
inline constexpr uint8_t kKX200BusyByte = 0x60;
inline constexpr uint8_t kKX200CommandPort = 0x64;
inline constexpr uint8_t kKX200Window = 0x66;
inline constexpr uint8_t kKX200Loader = 0x6C;
inline constexpr uint8_t kKX200SDDecoder = 0x88;
inline constexpr uint8_t kKX200Codec = 0x94;
inline constexpr uint8_t kKX200SystemRegisters = 0x98;
inline constexpr uint8_t kKX200Transmitter = 0x9A;
inline constexpr uint8_t kKX200Receiver = 0x9C;
inline constexpr uint8_t kKX200EDIDMemory = 0xA0;
inline constexpr uint8_t kKX200LEDController = 0xA4;
inline constexpr uint8_t kKX200SystemController = 0xAA;
inline constexpr uint8_t kKX200ClockGenerator = 0xD4;

// GPIO pins.
inline constexpr uint8_t kKX200PinReset = 0x2D;
inline constexpr uint8_t kKX200PinSelect = 0x32;
inline constexpr uint8_t kKX200PinClock = 0x33;
inline constexpr uint8_t kKX200PinData = 0x34;
inline constexpr uint8_t kKX200PinInput = 0x39;

// Capability flags in the receiver state.
inline constexpr uint8_t kKX200CapSerialRequest = 1 << 0;
inline constexpr uint8_t kKX200CapScriptConverted = 1 << 1;
inline constexpr uint8_t kKX200CapScript = 1 << 2;
inline constexpr uint8_t kKX200CapTiming = 1 << 3;

void KX200_WaitWhilePaused(KX200_ChipContext& context);
bool KX200_WriteI2C(KX200_ChipContext& context, uint8_t address, const uint8_t* bytes, uint32_t count);
bool KX200_ReadI2C(KX200_ChipContext& context, uint8_t address, uint8_t* buffer, uint32_t count);

// Register access by bus address: a vendor request, or through the system
// controller's window while the context's window flag is set (at most 64
// bytes).
bool KX200_WriteRegister(KX200_ChipContext& context, uint8_t address, uint8_t reg, const uint8_t* bytes,
                         uint32_t count);
bool KX200_ReadRegister(KX200_ChipContext& context, uint8_t address, uint8_t reg, uint8_t* buffer, uint32_t count);
bool KX200_WriteRegister8(KX200_ChipContext& context, uint8_t address, uint8_t reg, uint8_t value);
// 255 when the read fails; success receives the outcome when given.
uint8_t KX200_ReadRegister8(KX200_ChipContext& context, uint8_t address, uint8_t reg, bool* success = nullptr);
uint8_t KX200_ReadSysReg(KX200_ChipContext& context, uint8_t reg);
bool KX200_WriteSysReg(KX200_ChipContext& context, uint8_t reg, uint8_t value);
// The banked receiver: register 0 of 0x9C selects the bank.
bool KX200_WriteRxReg(KX200_ChipContext& context, uint8_t bank, uint8_t reg, uint8_t value);
// 0 when the bank write fails, 255 when the read fails.
uint8_t KX200_ReadRxReg(KX200_ChipContext& context, uint8_t bank, uint8_t reg);
bool KX200_WriteTxReg(KX200_ChipContext& context, uint8_t reg, uint8_t value);
uint8_t KX200_ReadTxReg(KX200_ChipContext& context, uint8_t reg);
bool KX200_WriteTxBlock(KX200_ChipContext& context, uint8_t reg, const uint8_t* bytes, uint32_t count);
bool KX200_ReadTxBlock(KX200_ChipContext& context, uint8_t reg, uint8_t* buffer, uint32_t count);

// GPIO: control word bits 0-7 pin, bit 8 level, bits 14-15 flags.
bool KX200_SetGPIOWord(KX200_ChipContext& context, uint16_t word);
// 255 when the read fails.
uint8_t KX200_GetGPIO(KX200_ChipContext& context, uint8_t pin);

// The 16-bit serial bus of product 1328 boards: request 0xC3 when the device
// answers it, else bit-banged over the GPIO pins.
bool KX200_SerialWrite(KX200_ChipContext& context, uint16_t reg, uint16_t value, int64_t delayNs);
uint16_t KX200_SerialRead(KX200_ChipContext& context, uint16_t reg, int64_t delayNs);
bool KX200_BitBangWrite(KX200_ChipContext& context, uint16_t reg, uint16_t value, int64_t delayNs);
uint16_t KX200_BitBangRead(KX200_ChipContext& context, uint16_t reg, int64_t delayNs);
// 1 when pin 0x39 reads non-zero or the read fails.
int KX200_ReadSerialDataPin(KX200_ChipContext& context);
void KX200_Delay(int64_t nanoseconds);

// Forms nothing in the system calls yet, kept with the rest of the access
// layer.
bool KX200_WriteDecoderReg(KX200_ChipContext& context, uint8_t reg, uint8_t value);
uint8_t KX200_ReadDecoderReg(KX200_ChipContext& context, uint8_t reg);
bool KX200_WriteCodecReg(KX200_ChipContext& context, uint8_t reg, uint8_t value);
uint8_t KX200_ReadCodecReg(KX200_ChipContext& context, uint8_t reg);
// The memory window: request 0xA0, address bits 0-15 in the value, 16-31
// in the index.
bool KX200_WriteMemory(KX200_ChipContext& context, uint32_t address, const uint8_t* bytes, uint32_t count);
bool KX200_ReadMemory(KX200_ChipContext& context, uint32_t address, uint8_t* buffer, uint32_t count);
// Request 0xC0 with free value and index.
bool KX200_WriteRequestC0(KX200_ChipContext& context, uint16_t value, uint16_t index, const uint8_t* bytes,
                          uint32_t count);
bool KX200_ReadRequestC0(KX200_ChipContext& context, uint16_t value, uint16_t index, uint8_t* buffer, uint32_t count);
bool KX200_WriteRequestC0Byte(KX200_ChipContext& context, uint16_t value, uint16_t index, uint8_t byte);
uint8_t KX200_ReadRequestC0Byte(KX200_ChipContext& context, uint16_t value, uint16_t index);
// System registers 0, 1, 16, 17 as one word, byte 0 from register 0; a
// failed byte reads 0xFF.
uint32_t KX200_ReadSysRegWord(KX200_ChipContext& context);
bool KX200_WriteSysRegWord(KX200_ChipContext& context, uint32_t word);
// Sets or clears one bit in registers 0/16 (bit 3 of control clear) or 1/17
// (set): bit number in bits 0-2, the new levels in bits 8 and 15.
bool KX200_SetSysRegBit(KX200_ChipContext& context, uint16_t control);
uint8_t KX200_ReadModeByte(KX200_ChipContext& context);
// A request with free code, value and index; the index carries the window
// flag in its high byte.
bool KX200_SendRequest(KX200_ChipContext& context, uint8_t request, uint16_t value, uint8_t index,
                       const uint8_t* bytes, uint32_t count);
uint16_t KX200_ReadRequestC3(KX200_ChipContext& context, uint16_t index);
bool KX200_WriteRequestC3(KX200_ChipContext& context, uint16_t value, uint16_t index);
// One-step writers of the bit-banged bus pins, each followed by a delay.
void KX200_StepClock(KX200_ChipContext& context, int level, int64_t delayNs);
void KX200_StepSelect(KX200_ChipContext& context, int level, int64_t delayNs);
void KX200_StepData(KX200_ChipContext& context, int level, int64_t delayNs);

// The 10-byte device configuration block of request 0xEC: the firmware's
// markers in bytes 0-1 and 9, the two caller bytes at 5 and 7 (0xC0 and
// 0x00 at bring-up), zeros elsewhere.
inline constexpr const uint8_t (&kKX200ConfigurationMarker)[2] = kSorrelConfigurationMarker;
inline constexpr uint8_t kKX200ConfigurationEndMarker = kSorrelConfigurationEndMarker;
void KX200_BuildConfigurationBlock(uint8_t block[10], uint8_t byte5, uint8_t byte7);
bool KX200_SendConfigurationBlock(KX200_ChipContext& context, uint8_t byte5 = 0xC0, uint8_t byte7 = 0x00);
