/*
 * Queues a marker behind the client's pending parse tasks and blocks until it runs, so tests see
 * their results.
 */
#include "engine/usb/testing/KTAVSorrelRTReaderClientTesting.h"

#include "engine/usb/KTAVSorrelRTReaderClient.h"


#include <future>

void KTAVSorrelRTReaderClientTesting::DrainParserQueue(KTAVSorrelRTReaderClient& client)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    client.mParserQueue->dispatch_async([done] { done->set_value(); });
    ran.wait();
}
