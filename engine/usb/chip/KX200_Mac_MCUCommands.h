#pragma once

#include <cstdint>

class KX200_Mac_I2C_IO;
struct KX200_LEDFrame;

// The LED controller's command set (7-bit address 0x52): each command is one
// write of its code and data bytes. Outcomes are not looked at.
class KX200_Mac_MCUCommands {
public:
    static constexpr uint8_t kAddress = 0x52;

    // Borrows the I2C object.
    explicit KX200_Mac_MCUCommands(KX200_Mac_I2C_IO* i2c);

    void Command00(uint8_t value);
    void Command01();
    void Command02();
    void Command03(const uint8_t block[16]);
    void Command04(uint16_t value);
    void Command05(const KX200_LEDFrame& frame);
    void Command06(uint8_t pattern);
    void Command07();
    void Command08(uint8_t index, const uint8_t block[32]);
    void Command09();
    void Command10();
    void Command11();
    void Command12();
    // Reads 10 bytes back into buffer.
    void Command13(uint8_t buffer[10]);

private:
    void Send(const uint8_t* bytes, uint32_t count, uint32_t readCount = 0, uint8_t* readBuffer = nullptr);

    KX200_Mac_I2C_IO* mI2C;
};
