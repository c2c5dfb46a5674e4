/*
 * Answers board questions from the identity, writes fixed defaults to the receiver and serial
 * decoder, and keeps repeat counts in memory that the caller owns.
 */
#include "engine/usb/chip/KX200_ChipServiceHelpers.h"

#include "engine/usb/chip/HdmiRx.h"
#include "engine/usb/chip/KX200_ChipContext.h"
#include "engine/usb/chip/KX200_RegisterAccess.h"

bool KX200_IsAltIdentityBoard(const KX200_ChipContext& context)
{
    return KX200_IsAltIdentity(context);
}

void KX200_WriteReceiverDefault(KX200_ChipContext& context)
{
    KX200_WriteRxReg(context, 0, 0x51, 0x80);
}

void KX200_ResetSerialDecoder(KX200_ChipContext& context)
{
    KX200_SerialWrite(context, 0, 0xFFFF, 10);
    KX200_SerialWrite(context, 36, 3, 10);
}

bool KX200_HasSDDetection(const KX200_ChipContext& context)
{
    return !KX200_IsAltIdentity(context) && !(context.identity && (context.identity->productID & 0xFFF) == 1329);
}

// Without an identity the answer is false.
bool KX200_IsSerialDecoderBoard(const KX200_ChipContext& context)
{
    return context.identity && (context.identity->productID & 0xFFF) == 1328;
}

int32_t KX200_ReturnZeroA(KX200_ChipContext&)
{
    return 0;
}

int32_t KX200_ReturnZeroB(KX200_ChipContext&)
{
    return 0;
}

int32_t KX200_ReturnOne(KX200_ChipContext&)
{
    return 1;
}

int32_t KX200_ReturnZeroC(KX200_ChipContext&)
{
    return 0;
}

// The record needs at least 3 + 2 x index words. Starting from a zeroed record, five calls with
// the value 7 return 1, 1, 1, 1, 0: the first stores it, three count repeats, and the fifth finds
// the count at 3. Zero is never counted as a repeat, so it returns 1 each time.
int32_t KX200_CountRepeat(uint32_t* record, int32_t index)
{
    const uint32_t current = record[0];
    uint32_t& stored = record[1 + 2 * index];
    uint32_t& count = record[2 + 2 * index];
    if (current != 0 && current == stored) {
        if (count >= 3)
            return 0;
        ++count;
        return 1;
    }
    stored = current;
    count = 0;
    return 1;
}
