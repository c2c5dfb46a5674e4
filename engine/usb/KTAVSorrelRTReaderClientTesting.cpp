#include "engine/usb/testing/KTAVSorrelRTReaderClientTesting.h"

#include "engine/usb/KTAVSorrelRTReaderClient.h"

#include "portable-core/threads/CNoxThreadMutexLocker.h"

#include <future>

void KTAVSorrelRTReaderClientTesting::DrainParserQueue(KTAVSorrelRTReaderClient& client)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    client.mParserQueue->dispatch_async([done] { done->set_value(); });
    ran.wait();
}

int32_t KTAVSorrelRTReaderClientTesting::GetEstimatedAudioRate(KTAVSorrelRTReaderClient& client)
{
    CNoxThreadMutexLocker lock(client.mMutex);
    return client.mEstimatedAudioRate;
}

void KTAVSorrelRTReaderClientTesting::SetEstimatedAudioRate(KTAVSorrelRTReaderClient& client, int32_t rate)
{
    CNoxThreadMutexLocker lock(client.mMutex);
    client.mEstimatedAudioRate = rate;
}
