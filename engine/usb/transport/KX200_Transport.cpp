/*
 * Defines the transport's virtual destructor out of line, with default behaviour.
 */
#include "engine/usb/transport/KX200_Transport.h"

KX200_Transport::~KX200_Transport() = default;
