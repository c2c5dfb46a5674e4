#pragma once

#include <cstdint>

class KTAVSorrelRTReaderClient;

// Test control of the reader client: waits until every task queued on its
// parser queue so far has run. Only tests include this.
struct KTAVSorrelRTReaderClientTesting {
    static void DrainParserQueue(KTAVSorrelRTReaderClient& client);
    // The device's audio rate as the client estimates it, and a way to
    // stand in an estimate as if drift had been measured.
    static int32_t GetEstimatedAudioRate(KTAVSorrelRTReaderClient& client);
    static void SetEstimatedAudioRate(KTAVSorrelRTReaderClient& client, int32_t rate);
};
