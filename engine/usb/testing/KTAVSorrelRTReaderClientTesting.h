#pragma once

#include <cstdint>

class KTAVSorrelRTReaderClient;

// Test control of the reader client: waits until every task queued on its
// parser queue so far has run. Only tests include this.
struct KTAVSorrelRTReaderClientTesting {
    static void DrainParserQueue(KTAVSorrelRTReaderClient& client);
};
