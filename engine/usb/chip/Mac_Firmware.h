#pragma once

#include <cstddef>
#include <cstdint>

class I2cIO_Base;

// The on-board controller's firmware as the chip context sees it: the
// version query and the update. The I2C object is the context's.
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
    // Writes the image to the controller under host access (the polling
    // pass keeps away meanwhile). Always true: the outcome is reported by the
    // posted statuses alone.
    bool Update(const uint8_t* image, size_t length);

    int32_t GetMode() const { return mMode; }

private:
    int32_t mMode = kDefaultMode;
    I2cIO_Base* const mIO;
};
