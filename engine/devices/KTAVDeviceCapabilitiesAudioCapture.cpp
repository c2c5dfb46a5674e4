/*
 * Defines the audio record's destructor out of line, with default behaviour.
 */
#include "engine/devices/KTAVDeviceCapabilitiesAudioCapture.h"

KTAVDeviceCapabilitiesAudioCapture::~KTAVDeviceCapabilitiesAudioCapture() = default;
