#pragma once

#include "platform/foundation/NSError.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// An HTTP request: address, method, header fields, body and the time it may
// take in all (seconds). The cache policy is recorded only: nothing is cached.
struct NSURLRequest {
    static constexpr int NSURLRequestReloadIgnoringLocalCacheData = 1;

    std::string url;
    std::string method = "GET";
    std::vector<std::pair<std::string, std::string>> headerFields;
    std::string body;
    double timeoutInterval = 60.0;
    int cachePolicy = 0;

    void addValueForHTTPHeaderField(const std::string& value, const std::string& field)
    {
        headerFields.emplace_back(field, value);
    }
};

struct NSHTTPURLResponse {
    long statusCode = 0;
};

class NSURLSessionDataTask;

// What a session tells about its tasks, on the session's own serial queue.
class NSURLSessionDataDelegate {
public:
    virtual ~NSURLSessionDataDelegate() = default;
    // Answers whether the task goes on to receive the body.
    virtual bool didReceiveResponse(NSURLSessionDataTask&, const NSHTTPURLResponse&) { return true; }
    virtual void didReceiveData(NSURLSessionDataTask&, const std::string&) {}
    // Last call of every started task: no error, or why it failed (also
    // when it was cancelled).
    virtual void didCompleteWithError(NSURLSessionDataTask&, const std::optional<NSError>&) {}
};

inline constexpr int64_t NSURLErrorCancelled = -999;
inline constexpr int64_t NSURLErrorTimedOut = -1001;
inline constexpr int64_t NSURLErrorUnsupportedURL = -1002;
inline constexpr int64_t NSURLErrorCannotConnectToHost = -1004;
inline constexpr int64_t NSURLErrorUnknown = -1;

// HTTP sessions over libcurl. A session runs its tasks one after the other
// on a serial queue of its own, which also tells the delegate. Only https
// addresses are fetched, and plain http only from this machine (a loopback
// host); any other address, and any redirection, completes with an error.
class NSURLSession : public std::enable_shared_from_this<NSURLSession> {
public:
    // The delegate is held until the session goes.
    static std::shared_ptr<NSURLSession> sessionWithDelegate(std::shared_ptr<NSURLSessionDataDelegate> delegate);
    // Returns once the tasks already resumed have run and completed, unless
    // it runs in one of the session's own callbacks; cancel them first for
    // a quick end.
    ~NSURLSession();
    NSURLSession(const NSURLSession&) = delete;
    NSURLSession& operator=(const NSURLSession&) = delete;

    using CompletionHandler =
        std::function<void(const std::string& body, const NSHTTPURLResponse& response, const std::optional<NSError>& error)>;
    std::shared_ptr<NSURLSessionDataTask> dataTaskWithRequest(const NSURLRequest& request,
                                                              CompletionHandler completion = nullptr);
    // Cancels the running and queued tasks; they still complete.
    void invalidateAndCancel();

    // Whether a session would fetch the address.
    static bool IsAllowedURL(const std::string& url);

    // The queue and its worker, which the worker shares: a session may go
    // from one of its own callbacks.
    struct Core;

private:
    explicit NSURLSession(std::shared_ptr<NSURLSessionDataDelegate> delegate);
    friend class NSURLSessionDataTask;

    std::shared_ptr<Core> mCore;
};

// One request of a session. It runs once resumed; its completion handler,
// when it has one, gets the body, the response and any error after the
// delegate heard the same.
class NSURLSessionDataTask : public std::enable_shared_from_this<NSURLSessionDataTask> {
public:
    using CompletionHandler = NSURLSession::CompletionHandler;

    void resume();
    // A cancelled task completes with the error code NSURLErrorCancelled.
    void cancel();
    const NSURLRequest& originalRequest() const { return mRequest; }

private:
    friend class NSURLSession;
    friend struct NSURLSession::Core;
    NSURLSessionDataTask(std::weak_ptr<NSURLSession::Core> session, NSURLRequest request, CompletionHandler completion)
        : mSession(std::move(session)), mRequest(std::move(request)), mCompletion(std::move(completion))
    {
    }

    std::weak_ptr<NSURLSession::Core> mSession;
    const NSURLRequest mRequest;
    CompletionHandler mCompletion;
    std::atomic<bool> mCancelled{false};
    std::atomic<bool> mResumed{false};
};
