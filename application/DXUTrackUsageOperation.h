#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

// At most once a day, one HTTP POST of a small JSON object to the usage
// endpoint's "/ci": a random client identifier, the locale's language and
// country, the processor architecture, the system's version and the
// machine's model, processor count and memory. Nothing is sent while the
// "UsageEndpointURL" setting is empty. The request runs on a serial queue
// of its own; the time of the last ping ("_ltd") is stored on the main queue
// once the request has completed, failed or timed out.
class DXUTrackUsageOperation {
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

    // Test controls: the clock (seconds since the reference date), the
    // request's time limit and the longest wait for it.
    static void setClockForTesting(std::function<double()> clock);
    static void setTimeoutsForTesting(double requestSeconds, double waitSeconds);
    static void ResetForTesting();

private:
    // The operation's body, on the shared queue.
    static void main(const std::string& endpoint, const std::string& client);
    static double now();
};
