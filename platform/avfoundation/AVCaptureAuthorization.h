#pragma once

#include "platform/avfoundation/AVMediaType.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

using AVAuthorizationStatus = int64_t;
inline constexpr AVAuthorizationStatus AVAuthorizationStatusNotDetermined = 0;
inline constexpr AVAuthorizationStatus AVAuthorizationStatusRestricted = 1;
inline constexpr AVAuthorizationStatus AVAuthorizationStatusDenied = 2;
inline constexpr AVAuthorizationStatus AVAuthorizationStatusAuthorized = 3;

// The user's permission for capture per media type. On Linux every type is
// authorised and a request is answered at once on the calling thread with
// the present status. Tests can set statuses and hold requests, then answer
// them from any thread.
class AVCaptureAuthorization {
public:
    using Handler = std::function<void(bool granted)>;

    static AVCaptureAuthorization& GetInstance();

    AVAuthorizationStatus StatusForMediaType(const AVMediaType& mediaType) const;
    void RequestAccess(const AVMediaType& mediaType, Handler handler);

    // Test controls.
    void SetStatus(const AVMediaType& mediaType, AVAuthorizationStatus status);
    void SetHoldsRequests(bool holds);
    size_t PendingRequestCount(const AVMediaType& mediaType) const;
    void WaitForPendingRequests(const AVMediaType& mediaType, size_t count) const;
    // Sets the status, then calls the oldest held request of the type on the
    // calling thread; false when none was held.
    bool AnswerRequest(const AVMediaType& mediaType, AVAuthorizationStatus status, bool granted);
    void Reset();

private:
    AVCaptureAuthorization() = default;

    struct Request {
        AVMediaType mediaType;
        Handler handler;
    };

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::map<AVMediaType, AVAuthorizationStatus> mStatuses;
    bool mHoldsRequests = false;
    std::vector<Request> mPending;
};
