#pragma once

#include "platform/foundation/NSURLSession.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>

// At most once a day, one HTTP POST of a small JSON object to the usage
// endpoint's "/ci": a random client identifier, the locale's language and
// country, the processor architecture, the system's version and the
// machine's model, processor count and memory. Nothing is sent while the
// "UsageEndpointURL" setting is empty. Each ping is an operation of its own,
// run on a serial queue that all operations share; the time of the last
// ping ("_ltd") is stored on the main queue once the request has completed,
// failed or timed out, and the operation waits for that.
class DXUTrackUsageOperation : public NSURLSessionDataDelegate,
                               public std::enable_shared_from_this<DXUTrackUsageOperation> {
public:
    static constexpr const char* kEndpointKey = "UsageEndpointURL";
    static constexpr double kInterval = 86400.0;
    // Seconds between the Unix epoch and the reference date 2001-01-01.
    static constexpr double kReferenceDateOffset = 978307200.0;

    // Main thread: queues a ping when one is due and none is under way.
    static void run();
    // "_ci", made and kept on first use.
    static std::string clientIdentifier();
    // Seconds since the reference date; none before the first ping.
    static std::optional<double> lastTrackingDate();
    static void setLastTrackingDate(double secondsSinceReferenceDate);
    // Whether a ping is queued or under way.
    static bool isInFlight();

    // The request body for a client identifier; none when it cannot be
    // written as JSON.
    static std::optional<std::string> makeBody(const std::string& client);
    static nlohmann::json makeBodyObject(const std::string& client);
    static nlohmann::json makeBodyObject() { return makeBodyObject(clientIdentifier()); }

    // An operation that pings the endpoint (its base address); the shared
    // queue is made with the first one.
    explicit DXUTrackUsageOperation(std::string endpoint);

    // The operation's body, off the main thread: gathers the values, sends
    // them, waits for the request and then for the main queue to store the
    // date. Must be held shared.
    void main();
    // The running request; empty before main sends it.
    const std::shared_ptr<NSURLSessionDataTask>& dataTask() const { return mDataTask; }

    // The session's delegate: the body is received and ignored; every end
    // of the request, with or without an error, wakes main.
    bool didReceiveResponse(NSURLSessionDataTask& task, const NSHTTPURLResponse& response) override;
    void didReceiveData(NSURLSessionDataTask& task, const std::string& data) override;
    void didCompleteWithError(NSURLSessionDataTask& task, const std::optional<NSError>& error) override;

    // Test controls: the clock (seconds since the reference date), the
    // request's time limit and the longest wait for it.
    static void setClockForTesting(std::function<double()> clock);
    static void setTimeoutsForTesting(double requestSeconds, double waitSeconds);
    static void ResetForTesting();

private:
    static double now();

    const std::string mEndpoint;
    std::shared_ptr<NSURLSessionDataTask> mDataTask;
    std::counting_semaphore<> mSemaphore{0};
};
