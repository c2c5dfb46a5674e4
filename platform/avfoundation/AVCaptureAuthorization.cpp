/*
 * Answers permission queries from a map of statuses and either answers access requests at once or
 * queues them for a test to answer. Statuses, the hold switch and the queue share one mutex, while
 * handlers are called with it released. A test turns holding on, waits for the request to arrive,
 * then answers it.
 */
#include "platform/avfoundation/AVCaptureAuthorization.h"

#include <algorithm>

AVCaptureAuthorization& AVCaptureAuthorization::GetInstance()
{
    // Allocated once and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static AVCaptureAuthorization* const sInstance = new AVCaptureAuthorization();
    return *sInstance;
}

AVAuthorizationStatus AVCaptureAuthorization::StatusForMediaType(const AVMediaType& mediaType) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    auto found = mStatuses.find(mediaType);
    // A type without an entry counts as authorised; the map holds only what SetStatus or
    // AnswerRequest stored.
    return found == mStatuses.end() ? AVAuthorizationStatusAuthorized : found->second;
}

void AVCaptureAuthorization::RequestAccess(const AVMediaType& mediaType, Handler handler)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mHoldsRequests) {
            mPending.push_back({mediaType, std::move(handler)});
            mChanged.notify_all();
            return;
        }
    }
    // The block above has released the mutex, which StatusForMediaType locks again. Only status 3
    // grants: 0, not determined, gives the handler false.
    const bool granted = StatusForMediaType(mediaType) == AVAuthorizationStatusAuthorized;
    if (handler)
        handler(granted);
}

void AVCaptureAuthorization::SetStatus(const AVMediaType& mediaType, AVAuthorizationStatus status)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStatuses[mediaType] = status;
}

void AVCaptureAuthorization::SetHoldsRequests(bool holds)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Turning holding off leaves requests already queued; they wait for AnswerRequest or Reset.
    mHoldsRequests = holds;
}

size_t AVCaptureAuthorization::PendingRequestCount(const AVMediaType& mediaType) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return static_cast<size_t>(std::count_if(mPending.begin(), mPending.end(),
                                             [&](const Request& request) { return request.mediaType == mediaType; }));
}

void AVCaptureAuthorization::WaitForPendingRequests(const AVMediaType& mediaType, size_t count) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    // Blocks without a timeout until count requests of this type are queued; a count of 0 returns
    // at once.
    mChanged.wait(lock, [&] {
        return static_cast<size_t>(std::count_if(mPending.begin(), mPending.end(), [&](const Request& request) {
                   return request.mediaType == mediaType;
               })) >= count;
    });
}

bool AVCaptureAuthorization::AnswerRequest(const AVMediaType& mediaType, AVAuthorizationStatus status, bool granted)
{
    Handler handler;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Stored even when no request is held. The handler gets granted as passed, which is not
        // derived from status.
        mStatuses[mediaType] = status;
        auto found = std::find_if(mPending.begin(), mPending.end(),
                                  [&](const Request& request) { return request.mediaType == mediaType; });
        if (found == mPending.end())
            return false;
        // Moved out before the erase so it can run after the unlock and may itself call back into
        // this class. With video, audio, video queued, answering video leaves audio, video.
        handler = std::move(found->handler);
        mPending.erase(found);
    }
    if (handler)
        handler(granted);
    return true;
}

void AVCaptureAuthorization::Reset()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStatuses.clear();
    mHoldsRequests = false;
    mPending.clear();
}
