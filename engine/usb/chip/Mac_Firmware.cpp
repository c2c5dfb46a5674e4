#include "engine/usb/chip/Mac_Firmware.h"

#include "engine/usb/chip/I2cIO_Base.h"
#include "engine/usb/chip/KX200_ControllerUpdate.h"
#include "engine/usb/chip/KX200_Mac_I2C_IO.h"
#include "platform/iokit/SorrelSystemControllerValues.h"

namespace {

constexpr uint8_t kControllerAddress = 0x55;

} // namespace

Mac_Firmware::Mac_Firmware(I2cIO_Base* io)
    : mIO(io)
{
}

Mac_Firmware::~Mac_Firmware() = default;

int Mac_Firmware::GetVersion()
{
    if (!mIO)
        return 0;
    const uint8_t query[3] = {kSorrelControllerPrefix[0], kSorrelControllerPrefix[1], kSorrelControllerVersion};
    uint8_t answer[3] = {};
    mIO->Transfer(kControllerAddress, 3, query, 3, answer);
    return answer[0] * 10000 + answer[1] * 100 + answer[2];
}

bool Mac_Firmware::Update(const uint8_t* image, size_t length)
{
    auto* macIO = dynamic_cast<KX200_Mac_I2C_IO*>(mIO);
    if (macIO)
        macIO->BeginHostAccess();
    KX200_RunControllerUpdate(mIO, image, length, mMode);
    if (macIO)
        macIO->EndHostAccess();
    return true;
}
