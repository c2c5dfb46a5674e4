/*
 * Brings the parser state and the system registers to their starting values. Boards that are not
 * listed first go through a pin reset, decoder defaults and, where present, a controller start;
 * the final register writes are common to all boards. The polling code later changes single bits
 * of registers 0x20 and 0x00, so a new set-up overwrites what it did there.
 */
#include "engine/usb/chip/KX200_ChipSetup.h"

#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_ControllerLink.h"
#include "engine/usb/chip/KX200_Delay.h"
#include "engine/usb/chip/KX200_IsBoardListed.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

namespace {

// The board tests compare the product id on its low 12 bits.
uint16_t Product(const KX200_BoardIdentity& identity)
{
    // The upper four bits are dropped, so 0x1531 and 0x0531 both count as product 1329.
    return static_cast<uint16_t>(identity.productID & 0xFFF);
}

} // namespace

bool KX200_HasSystemController(const KX200_BoardIdentity& identity)
{
    switch (Product(identity)) {
    case 79:
    case 94:
    case 116:
    case 1329:
    case 1330:
    case 1333:
        return true;
    default:
        return false;
    }
}

bool KX200_IsCodecBoard(const KX200_BoardIdentity& identity)
{
    const uint16_t product = Product(identity);
    return product == 1329 || product == 1330;
}

void KX200_SetupSystemRegisters(KX200_ChipContext& context)
{
    context.audioParse.discardWords = 4096;
    context.videoParse.audioPatternCounter = 0;
    if (context.receiver)
        context.receiver->formatChangeState = 0;

    const KX200_BoardIdentity none{};
    const KX200_BoardIdentity& identity = context.identity ? *context.identity : none;
    if (!KX200_IsBoardListed(identity)) {
        // A reset pulse on pin 0x2D, then release.
        KX200_SetGPIOWord(context, 0x402D);
        // Bit 8 goes 1, 0, 1 with 50 ms after each step, so this path blocks for about 150 ms
        // before the chips get their defaults.
        KX200_SetGPIOWord(context, 0x012D);
        KX200_DelayMs(50);
        KX200_SetGPIOWord(context, 0x002D);
        KX200_DelayMs(50);
        KX200_SetGPIOWord(context, 0x012D);
        KX200_DelayMs(50);
        KX200_SetGPIOWord(context, 0x802D);
        KX200_WriteRxReg(context, 0, 0x51, 0x80);
        KX200_WriteRegister8(context, kKX200SDDecoder, 0x06, 0x0E);
        KX200_WriteRegister8(context, kKX200SDDecoder, 0x1A, 0x40);
        if ((identity.productID & 0xFFF) == 1328) {
            KX200_SerialWrite(context, 0, 0xFFFF, 10);
            KX200_SerialWrite(context, 36, 3, 10);
        }
        if (KX200_HasSystemController(identity))
            Controller_Start(context);
    }
    bool read = false;
    const uint8_t value = KX200_ReadRegister8(context, kKX200SystemRegisters, 0x3B, &read);
    // A register that reads 0 is left alone; a failed read is treated as non-zero. Input types 4
    // to 6 write nothing here.
    if (!read || value != 0) {
        if (context.inputType == 2 || context.inputType == 3)
            KX200_WriteSysReg(context, 0x3B, 0x80);
        if (context.inputType == 0 || context.inputType == 1)
            KX200_WriteSysReg(context, 0x3B, 2);
    }
    // Sets bits 0 and 2; polling clears bit 2 after a format change, leaving 1.
    KX200_WriteSysReg(context, 0x20, 5);
    KX200_WriteSysReg(context, 0x00, (Product(identity) == 1329 || (context.outputFlags & 1)) ? 1 : 0);
    KX200_WriteSysReg(context, 0x10, KX200_IsCodecBoard(identity) ? 0xFC : 0xFE);
}
