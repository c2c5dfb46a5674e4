// The test controls of the test sources' process-wide state.

#include "engine/devices/KTAVSourceAudioTestGenerator.h"
#include "engine/devices/KTAVSourceTest.h"
#include "engine/devices/KTAVVideoFrameGeneratorSimple.h"
#include "engine/devices/testing/KTAVTestSourcesTesting.h"

void KTAVTestSourcesTesting::SetSampleCounter(int32_t frames)
{
    // SampleCounter hands out the counter itself by reference, so this assignment changes it for
    // all its users.
    KTAVSourceAudioTestGenerator::SampleCounter() = frames;
}

int32_t KTAVTestSourcesTesting::GetSampleCounter()
{
    return KTAVSourceAudioTestGenerator::SampleCounter().load();
}

void KTAVTestSourcesTesting::ResetFrequencySeed()
{
    KTAVSourceTest::ResetFrequencySeed();
}

double KTAVTestSourcesTesting::GetFrequencySeed()
{
    return KTAVSourceTest::ReadFrequencySeed();
}

void KTAVTestSourcesTesting::ResetVideoAnimation()
{
    // Puts red back to 0 and the step to 1, so the next coloured picture starts from red 1.
    KTAVVideoFrameGeneratorSimple::ResetAnimation();
}
