/*
 * Thin register wrappers, mode helpers and infoframe writers built on the transmitter record. The
 * register helpers go through tx.chipContext, which must point to a live context first. The
 * infoframe writers set register 15 to 1 for the payload and checksum, return it to 0, and only
 * then write register 207.
 */
#include "engine/usb/chip/HdmiTx.h"
#include "engine/usb/chip/HdmiTxState.h"
#include "engine/usb/chip/HdmiTxVicTable.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

// Transmitter helpers nothing in the system calls.

uint8_t HdmiTx_ReadRegister(HdmiTxState& tx, uint8_t reg)
{
    return KX200_ReadTxReg(*tx.chipContext, reg);
}

bool HdmiTx_WriteRegister(HdmiTxState& tx, uint8_t reg, uint8_t value)
{
    return KX200_WriteTxReg(*tx.chipContext, reg, value);
}

bool HdmiTx_ReadRegisters(HdmiTxState& tx, uint8_t reg, uint8_t* buffer, uint32_t count)
{
    return KX200_ReadTxBlock(*tx.chipContext, reg, buffer, count);
}

bool HdmiTx_WriteRegisters(HdmiTxState& tx, uint8_t reg, const uint8_t* bytes, uint32_t count)
{
    return KX200_WriteTxBlock(*tx.chipContext, reg, bytes, count);
}

// This also sets chipContext to null, so HdmiTx_SetChipContext has to follow before any register
// is touched.
void HdmiTx_InitDefaultsAgain(HdmiTxState& tx)
{
    HdmiTx_InitDefaults(tx);
}

void HdmiTx_SetChipContext(HdmiTxState& tx, KX200_ChipContext* context)
{
    tx.chipContext = context;
}

// Formats and input flags are put back before detection; the context pointer is kept because
// detection needs it.
bool HdmiTx_Reset(HdmiTxState& tx)
{
    tx.inputFlags = 0;
    tx.inputColourFormat = 1;
    tx.outputColourFormat = 1;
    tx.outputFormatID = kHdmiTxDefaultOutputFormat;
    HdmiTx_Detect(tx);
    return tx.chipVariant != 0;
}

bool HdmiTx_IsInterruptPending(HdmiTxState& tx)
{
    return (HdmiTx_ReadRegister(tx, 14) & 0x80) != 0;
}

void HdmiTx_ClearFifo(HdmiTxState& tx)
{
    HdmiTx_WriteRegister(tx, 16, 1);
    HdmiTx_WriteRegister(tx, 21, 9);
}

void HdmiTx_ClearFifoAlt(HdmiTxState& tx)
{
    HdmiTx_WriteRegister(tx, 16, 1);
    HdmiTx_WriteRegister(tx, 21, 10);
}

void HdmiTx_SelectDdcMaster(HdmiTxState& tx, bool on)
{
    HdmiTx_WriteRegister(tx, 101, on ? 2 : 0);
}

void HdmiTx_ClearRegister5(HdmiTxState& tx)
{
    HdmiTx_WriteRegister(tx, 5, 0);
    // HdmiTx_SetAudioFormat writes this value to register 225 the next time it runs.
    tx.audioRegisterValues[0] = 1;
}

void HdmiTx_ClearBankAndAfe(HdmiTxState& tx)
{
    HdmiTx_WriteRegister(tx, 15, 0);
    HdmiTx_WriteRegister(tx, 97, 0);
}

// The search stops before row 37, the no-video row, and returns the first match.
int32_t HdmiTx_FindVicRow(uint8_t vic)
{
    for (int row = 0; row <= 36; ++row)
        if (kHdmiTxVicTable[row].vic == vic)
            return row;
    return -1;
}

void HdmiTx_SetTimingFlags(HdmiTxState& tx, int32_t code)
{
    // Codes other than 1, 2 and 3 clear both flags, just as 0 does.
    const int32_t generator = code == 1 || code == 2 ? 1 : 0;
    const int32_t alternate = code == 1 || code == 3 ? 1 : 0;
    if (generator == tx.timingGeneratorFlag && alternate == tx.alternateTimingFlag)
        return;
    tx.timingGeneratorFlag = generator;
    tx.alternateTimingFlag = alternate;
    HdmiTx_SetupVideo(tx);
}

bool HdmiTx_ReadEdidBlockNumber(HdmiTxState& tx, uint32_t number, uint8_t buffer[128])
{
    // Block 3 becomes segment 1, offset 128. The segment is cut to 8 bits, so numbers from 512 up
    // wrap to the first blocks.
    return HdmiTx_ReadEdidBlock(tx, static_cast<uint8_t>(number / 2), static_cast<uint8_t>((number * 128) & 0xFF),
                                buffer, 128);
}

void HdmiTx_SetVendorInfoFrame(HdmiTxState& tx, const uint8_t payload[25])
{
    uint32_t sum = 0;
    HdmiTx_WriteRegister(tx, 15, 1);
    for (int i = 0; i < 25; ++i) {
        HdmiTx_WriteRegister(tx, static_cast<uint8_t>(113 + i), payload[i]);
        sum += payload[i];
    }
    // The checksum sits below the payload, in register 112, and is taken modulo 256: a payload
    // summing to 0x70 gives 0xF3.
    HdmiTx_WriteRegister(tx, 112, static_cast<uint8_t>((0x63 - sum) & 0xFF));
    HdmiTx_WriteRegister(tx, 15, 0);
    HdmiTx_WriteRegister(tx, 207, 3);
}

void HdmiTx_SetShortInfoFrame(HdmiTxState& tx, const uint8_t payload[5])
{
    uint32_t sum = 0;
    HdmiTx_WriteRegister(tx, 15, 1);
    for (int i = 0; i < 5; ++i) {
        HdmiTx_WriteRegister(tx, static_cast<uint8_t>(138 + i), payload[i]);
        sum += payload[i];
    }
    // Here the checksum follows the payload and brings the six bytes to 0 modulo 256: 1, 2, 3, 4,
    // 5 sum to 15 and give 0xF1.
    HdmiTx_WriteRegister(tx, 143, static_cast<uint8_t>((0x100 - sum) & 0xFF));
    HdmiTx_WriteRegister(tx, 15, 0);
    HdmiTx_WriteRegister(tx, 207, 3);
}

int32_t HdmiTx_ReturnZero(HdmiTxState&)
{
    return 0;
}

int32_t HdmiTx_ReturnOne(HdmiTxState&)
{
    return 1;
}

void HdmiTx_Nothing(HdmiTxState&) {}
