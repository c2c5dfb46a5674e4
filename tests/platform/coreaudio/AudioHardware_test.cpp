/*
 * Walks the simulated audio hardware from an empty device list to one microphone and on to a
 * failing list, reading properties as a client would: first the data size, then the data. The
 * simulated state is global, so the test resets it at both ends.
 */
#include "platform/coreaudio/AudioHardware.h"
#include "platform/coreaudio/testing/CoreAudioHALTesting.h"

#include <gtest/gtest.h>

namespace {

TEST(CoreAudioHAL, HasNoDeviceUntilATestDefinesOne)
{
    CoreAudioTestingReset();
    AudioObjectPropertyAddress devices{kAudioHardwarePropertyDevices, kAudioObjectPropertyScopeGlobal, 0};
    // Starts at a value other than zero so that the check proves the call wrote the size.
    UInt32 size = 99;
    ASSERT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &devices, 0, nullptr, &size), 0);
    EXPECT_EQ(size, 0u);

    CoreAudioSimulatedDeviceProfile mic;
    mic.id = 73;
    mic.uid = "mic-uid";
    mic.name = "Mic";
    mic.inputStreams = 2;
    mic.failingSelectors = {kAudioStreamPropertyTerminalType};
    CoreAudioTestingAddDevice(mic);
    ASSERT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &devices, 0, nullptr, &size), 0);
    AudioObjectID id = 0;
    // The size still holds the 4 bytes reported by the previous call, which is the room that one
    // AudioObjectID needs.
    ASSERT_EQ(AudioObjectGetPropertyData(kAudioObjectSystemObject, &devices, 0, nullptr, &size, &id), 0);
    EXPECT_EQ(id, 73u);

    AudioObjectPropertyAddress streams{kAudioDevicePropertyStreams, kAudioDevicePropertyScopeOutput, 0};
    ASSERT_EQ(AudioObjectGetPropertyDataSize(73, &streams, 0, nullptr, &size), 0);
    EXPECT_EQ(size, 0u);
    streams.mScope = kAudioDevicePropertyScopeInput;
    ASSERT_EQ(AudioObjectGetPropertyDataSize(73, &streams, 0, nullptr, &size), 0);
    // Two input streams give two 4-byte stream IDs, 8 bytes; the output scope above had none.
    EXPECT_EQ(size, 8u);

    AudioObjectPropertyAddress name{kAudioObjectPropertyName, kAudioDevicePropertyScopeInput, 0};
    CFStringRef text = nullptr;
    size = sizeof(text);
    ASSERT_EQ(AudioObjectGetPropertyData(73, &name, 0, nullptr, &size, &text), 0);
    char buffer[16];
    ASSERT_TRUE(CFStringGetCString(text, buffer, sizeof(buffer), kCFStringEncodingUTF8));
    EXPECT_STREQ(buffer, "Mic");
    // The name comes with a reference that the caller must release.
    CFRelease(text);

    AudioObjectPropertyAddress terminal{kAudioStreamPropertyTerminalType, kAudioDevicePropertyScopeInput, 0};
    UInt32 value = 0;
    size = sizeof(value);
    // This selector is listed in failingSelectors, so the read fails although the device exists.
    EXPECT_NE(AudioObjectGetPropertyData(73, &terminal, 0, nullptr, &size, &value), 0);

    CoreAudioTestingFailDeviceList(kAudioHardwareUnspecifiedError);
    EXPECT_EQ(AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &devices, 0, nullptr, &size),
              kAudioHardwareUnspecifiedError);
    CoreAudioTestingReset();
}

} // namespace
