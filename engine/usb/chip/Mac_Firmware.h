#pragma once

#include <cstdint>

class I2cIO_Base;

// The on-board controller's firmware as the chip context sees it: the
// version query now, the update later. The I2C object is the context's.
class Mac_Firmware {
public:
    static constexpr int32_t kDefaultMode = 2;

    explicit Mac_Firmware(I2cIO_Base* io);
    virtual ~Mac_Firmware();

    Mac_Firmware(const Mac_Firmware&) = delete;
    Mac_Firmware& operator=(const Mac_Firmware&) = delete;

    // major x 10000 + minor x 100 + patch from the controller's version
    // query; 0 without an I2C object.
    int GetVersion();

    int32_t GetMode() const { return mMode; }

private:
    int32_t mMode = kDefaultMode;
    I2cIO_Base* const mIO;
};
