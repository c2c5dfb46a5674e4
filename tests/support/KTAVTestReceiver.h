#pragma once

#include "engine/queues/KTAVMediaBufferDelegate.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// Records every buffer that reaches it, with the pin index it came in on,
// the delivering thread's name and id, and answers a result the test
// chooses. Used as the receiver of an output pin and by the test units for
// what their input pins deliver. Safe to use from several threads.
class KTAVTestReceiver : public KTAVMediaBufferDelegate {
public:
    struct Delivery {
        KTAVMediaBufferPtr buffer;
        int64_t serial; // KTAVTestMediaBuffer::SerialOf
        int pinIndex;   // -1 when not delivered through a unit's input pin
        std::string threadName;
        int threadID;
    };

    explicit KTAVTestReceiver(const std::string& name = "test receiver");

    KTAVResult ReceiveMediaBuffer(const KTAVUnitPtr& sender, const KTAVMediaBufferPtr& buffer) override;
    std::string GetDelegateName() override { return mName; }

    // Records a buffer and gives the chosen answer.
    KTAVResult Record(const KTAVMediaBufferPtr& buffer, int pinIndex);
    void SetResult(KTAVResult result);

    // True when at least count buffers have arrived within the timeout.
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    size_t Count();
    std::vector<Delivery> Deliveries();
    std::vector<int64_t> Serials();
    // The senders ReceiveMediaBuffer was given.
    std::vector<KTAVUnitPtr> Senders();
    void Clear();

private:
    const std::string mName;
    std::mutex mMutex;
    std::condition_variable mArrived;
    std::vector<Delivery> mDeliveries;
    std::vector<KTAVUnitPtr> mSenders;
    KTAVResult mResult{KTAVResult::Ok};
};
