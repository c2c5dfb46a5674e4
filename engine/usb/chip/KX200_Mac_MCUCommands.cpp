/*
 * Turns each LED controller command into its code byte followed by its data bytes and hands the
 * result to the borrowed I2C object as a single transfer. The command methods lay the bytes out in
 * a local array and go through Send, the one place that reaches the bus. Nothing is remembered
 * between commands.
 */
#include "engine/usb/chip/KX200_Mac_MCUCommands.h"

#include "engine/usb/chip/KX200_LEDFrame.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"

#include <cstring>

KX200_Mac_MCUCommands::KX200_Mac_MCUCommands(KX200_Mac_I2C_IO* i2c)
    : mI2C(i2c)
{
}

// Without an I2C object the command is dropped silently and readBuffer keeps its old content, so a
// caller of Command13 does well to preset its buffer.
void KX200_Mac_MCUCommands::Send(const uint8_t* bytes, uint32_t count, uint32_t readCount, uint8_t* readBuffer)
{
    if (mI2C)
        mI2C->Transfer(kAddress, count, bytes, readCount, readBuffer);
}

void KX200_Mac_MCUCommands::Command00(uint8_t value)
{
    const uint8_t bytes[2] = {0, value};
    Send(bytes, 2);
}

void KX200_Mac_MCUCommands::Command01()
{
    const uint8_t code = 1;
    Send(&code, 1);
}

void KX200_Mac_MCUCommands::Command02()
{
    const uint8_t code = 2;
    Send(&code, 1);
}

void KX200_Mac_MCUCommands::Command03(const uint8_t block[16])
{
    uint8_t bytes[17] = {3};
    std::memcpy(bytes + 1, block, 16);
    Send(bytes, 17);
}

void KX200_Mac_MCUCommands::Command04(uint16_t value)
{
    // Low byte first: 0x1234 goes out as 4, 0x34, 0x12.
    const uint8_t bytes[3] = {4, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Send(bytes, 3);
}

void KX200_Mac_MCUCommands::Command05(const KX200_LEDFrame& frame)
{
    uint8_t bytes[1 + KX200_LEDFrame::kDataSize] = {5};
    std::memcpy(bytes + 1, frame.data, KX200_LEDFrame::kDataSize);
    Send(bytes, sizeof bytes);
}

void KX200_Mac_MCUCommands::Command06(uint8_t pattern)
{
    const uint8_t bytes[2] = {6, pattern};
    Send(bytes, 2);
}

void KX200_Mac_MCUCommands::Command07()
{
    const uint8_t code = 7;
    Send(&code, 1);
}

void KX200_Mac_MCUCommands::Command08(uint8_t index, const uint8_t block[32])
{
    // Code and index take the first two bytes, so the block starts at offset 2 and 34 bytes go
    // out.
    uint8_t bytes[34] = {8, index};
    std::memcpy(bytes + 2, block, 32);
    Send(bytes, 34);
}

void KX200_Mac_MCUCommands::Command09()
{
    const uint8_t code = 9;
    Send(&code, 1);
}

void KX200_Mac_MCUCommands::Command10()
{
    const uint8_t code = 10;
    Send(&code, 1);
}

void KX200_Mac_MCUCommands::Command11()
{
    const uint8_t code = 11;
    Send(&code, 1);
}

void KX200_Mac_MCUCommands::Command12()
{
    const uint8_t code = 12;
    Send(&code, 1);
}

void KX200_Mac_MCUCommands::Command13(uint8_t buffer[10])
{
    const uint8_t code = 13;
    Send(&code, 1, 10, buffer);
}
