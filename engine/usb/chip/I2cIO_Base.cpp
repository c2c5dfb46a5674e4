/*
 * Defines the interface's virtual destructor out of line, with default behaviour.
 */
#include "engine/usb/chip/I2cIO_Base.h"

I2cIO_Base::~I2cIO_Base() = default;
