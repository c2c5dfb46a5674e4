/*
 * Sets up the filter base with one input, no output and passthrough pin modes.
 */
#include "tests/support/KTAVTestAudioLevelmeter.h"

KTAVTestAudioLevelmeter::KTAVTestAudioLevelmeter(const KTAVFilterCreationDescriptor& descriptor)
    : KTAVTestFilter("Test Audio Levelmeter", descriptor.filterType, 1, 0, descriptor.blockingInput)
{
    SetPinModes(KTAVPinQueueModePassthrough, KTAVPinQueueModePassthrough);
}
