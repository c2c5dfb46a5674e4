#pragma once

#include <cstdint>

// The I2C access objects of the LED, firmware and chip code.
class I2cIO_Base {
public:
    I2cIO_Base() = default;
    virtual ~I2cIO_Base();

    I2cIO_Base(const I2cIO_Base&) = delete;
    I2cIO_Base& operator=(const I2cIO_Base&) = delete;

    // Transfers with the firmware loader; 1 success, 0 failure.
    virtual int32_t UpdaterTransfer(uint8_t address, uint32_t writeCount, const uint8_t* writeBytes,
                                    uint32_t readCount, uint8_t* readBuffer) = 0;
    virtual int32_t UpdaterTransferSlow(uint8_t address, uint32_t writeCount, const uint8_t* writeBytes,
                                        uint32_t readCount, uint8_t* readBuffer) = 0;
    // Write then read at one device (7-bit address).
    virtual int32_t Transfer(uint8_t address, uint32_t writeCount, const uint8_t* writeBytes, uint32_t readCount,
                             uint8_t* readBuffer) = 0;
    virtual int32_t SetGPIO(uint8_t pin, uint8_t level) = 0;
    virtual int32_t GetGPIO(uint8_t pin) = 0;
    virtual void WaitForController() = 0;
    virtual void NoOperation() = 0;

private:
    // Kept for layout; nothing reads them.
    uint64_t mUnused0 = 0;
    uint64_t mUnused1 = 0;
    int32_t mUnused2 = 1;
};
