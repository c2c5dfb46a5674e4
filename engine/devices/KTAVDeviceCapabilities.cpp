/*
 * Defines the virtual destructor through which derived records are destroyed.
 */
#include "engine/devices/KTAVDeviceCapabilities.h"

KTAVDeviceCapabilities::~KTAVDeviceCapabilities() = default;
