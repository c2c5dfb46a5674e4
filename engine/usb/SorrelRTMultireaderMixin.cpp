/*
 * Defines the destructor of an abstract interface for starting a multireader.
 */
#include "engine/usb/SorrelRTMultireaderMixin.h"

SorrelRTMultireaderMixin::~SorrelRTMultireaderMixin() = default;
