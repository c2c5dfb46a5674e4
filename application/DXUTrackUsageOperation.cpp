/*
 * Sends the usage ping and stores the time at which it ended. run checks on the main thread
 * whether a ping is due and queues an operation; main builds the body on the serial queue, starts
 * the request and blocks on a semaphore until the completion callback releases it or the wait runs
 * out. The date is then stored and the in-flight flag cleared on the main queue, where run reads
 * both. The clock, the time limits and the queue sit in one state guarded by a mutex.
 */
#include "application/DXUTrackUsageOperation.h"

#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSProcessInfo.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/foundation/NSUserDefaults.h"

#include <uuid/uuid.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <semaphore>

namespace {

struct State {
    std::mutex mutex;
    std::function<double()> clock;
    double requestTimeout = 20.0;
    // Longer than the request's own limit, so a slow request normally ends by itself before main
    // cancels it.
    double waitTimeout = 30.0;
    // Made by the first operation and kept from then on; ResetForTesting leaves it in place.
    dispatch_queue_t queue = nullptr;
};

State& Shared()
{
    // Built on first use, which the language makes safe between threads and independent of the
    // order in which other statics are set up.
    static State sState;
    return sState;
}

// Set by run when it queues a ping and cleared once that ping is over. Atomic, as it is used
// without the mutex.
std::atomic<bool> sInFlight{false};

std::string NewUUIDString()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    // 32 hex digits, 4 hyphens and the closing zero.
    char text[37];
    uuid_unparse_upper(uuid, text);
    return text;
}

const char* ArchitectureName(int type)
{
    // The 64-bit types are the 32-bit ones plus 0x1000000: 7 becomes 0x1000007. For other types
    // the null result keeps the entry out of the body.
    switch (type) {
    case 0x1000007: return "x86_64";
    case 7: return "i386";
    case 0x1000012: return "ppc64";
    case 18: return "ppc";
    default: return nullptr;
    }
}

dispatch_queue_t SharedQueue()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    return Shared().queue;
}

} // namespace

double DXUTrackUsageOperation::now()
{
    {
        // The test clock is called with the mutex held, so it must not call the test controls,
        // which lock the same mutex.
        std::lock_guard<std::mutex> lock(Shared().mutex);
        if (Shared().clock)
            return Shared().clock();
    }
    const double unix = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Unix time 978307200 gives 0, and one day later gives 86400.
    return unix - kReferenceDateOffset;
}

std::string DXUTrackUsageOperation::clientIdentifier()
{
    const std::shared_ptr<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    std::string identifier = defaults->stringForKey("_ci");
    // An empty stored identifier counts as missing and is replaced.
    if (identifier.empty()) {
        identifier = NewUUIDString();
        defaults->setObject(identifier, "_ci");
        defaults->synchronize();
    }
    return identifier;
}

std::optional<double> DXUTrackUsageOperation::lastTrackingDate()
{
    const nlohmann::json value = NSUserDefaults::standardUserDefaults()->objectForKey("_ltd");
    // A missing or non-numeric entry reads as no ping so far, which makes one due.
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

void DXUTrackUsageOperation::setLastTrackingDate(double secondsSinceReferenceDate)
{
    const std::shared_ptr<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setDouble(secondsSinceReferenceDate, "_ltd");
    defaults->synchronize();
}

bool DXUTrackUsageOperation::isInFlight()
{
    return sInFlight;
}

DXUTrackUsageOperation::DXUTrackUsageOperation(std::string endpoint) : mEndpoint(std::move(endpoint))
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    // Checked under the mutex, so operations made at the same time share one queue.
    if (Shared().queue == nullptr)
        Shared().queue = dispatch_queue_create("DXUTrackUsageOperation", DISPATCH_QUEUE_SERIAL);
}

void DXUTrackUsageOperation::run()
{
    // The flag is taken last, after the checks that may return; a return after taking it would
    // block later pings.
    const std::string endpoint = NSUserDefaults::standardUserDefaults()->stringForKey(kEndpointKey);
    if (endpoint.empty())
        return;
    // Exactly 86400 seconds is not yet due. A stored date in the future gives a negative
    // difference and also waits.
    if (const std::optional<double> last = lastTrackingDate(); last && !(now() - *last > kInterval))
        return;
    // One ping at a time: the timer asks again long before a request can
    // have timed out, and while the endpoint hung each ask queued a ping of
    // its own, counting the same day's use several times.
    if (sInFlight.exchange(true))
        return;
    // Must be held by a shared pointer because main calls shared_from_this. The block's copy keeps
    // the operation alive until main returns.
    auto operation = std::make_shared<DXUTrackUsageOperation>(endpoint);
    dispatch_async(SharedQueue(), [operation] { operation->main(); });
}

nlohmann::json DXUTrackUsageOperation::makeBodyObject(const std::string& client)
{
    NSProcessInfo& process = NSProcessInfo::processInfo();
    nlohmann::json body = nlohmann::json::object();
    body["client"] = "TRV";
    // Here and below, an unknown text is left out rather than sent empty.
    if (!client.empty())
        body["client_coefficient"] = client;
    const NSLocalePtr locale = NSLocale::currentLocale();
    if (!locale->languageCode().empty())
        body["language"] = locale->languageCode();
    if (!locale->countryCode().empty())
        body["country"] = locale->countryCode();
    if (const std::optional<int> type = process.executableArchitecture())
        if (const char* name = ArchitectureName(*type))
            body["cpuarchitecture"] = name;
    const std::string system = process.operatingSystemVersionString();
    if (!system.empty())
        body["os_version"] = system;
    body["system_coefficient"] = "00000000-0000-0000-0000-000000000000";
    nlohmann::json machine = nlohmann::json::object();
    const std::string model = process.hardwareModel();
    if (!model.empty())
        machine["model"] = model;
    machine["processorCount"] = process.processorCount();
    machine["physicalMemory"] = process.physicalMemory();
    body["machine"] = machine;
    return body;
}

std::optional<std::string> DXUTrackUsageOperation::makeBody(const std::string& client)
{
    try {
        return makeBodyObject(client).dump(4);
    } catch (const nlohmann::json::exception&) {
        // A text that is not UTF-8 cannot be written.
        return std::nullopt;
    }
}

void DXUTrackUsageOperation::main()
{
    const std::optional<std::string> body = makeBody(clientIdentifier());
    if (!body) {
        // No date is stored on this path, so the next run may try again.
        sInFlight = false;
        return;
    }
    double requestTimeout;
    double waitTimeout;
    {
        // Copied out so that the mutex is not held during the long wait.
        std::lock_guard<std::mutex> lock(Shared().mutex);
        requestTimeout = Shared().requestTimeout;
        waitTimeout = Shared().waitTimeout;
    }
    const std::shared_ptr<NSURLSession> session = NSURLSession::sessionWithDelegate(shared_from_this());
    std::string base = mEndpoint;
    // Strips all trailing slashes, so that exactly one stands before "ci".
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    NSURLRequest request;
    request.url = base + "/ci";
    request.cachePolicy = NSURLRequest::NSURLRequestReloadIgnoringLocalCacheData;
    request.timeoutInterval = requestTimeout;
    request.method = "POST";
    request.addValueForHTTPHeaderField("application/json", "Content-Type");
    request.body = *body;
    mDataTask = session->dataTaskWithRequest(request);
    // The request may complete before the wait below begins. The semaphore keeps the release, so
    // the wake-up is not lost. A wait of 30.0 seconds becomes 30000 milliseconds.
    mDataTask->resume();
    // A request that never completes does not hold the queue for good.
    if (!mSemaphore.try_acquire_for(std::chrono::milliseconds(static_cast<long long>(waitTimeout * 1000.0))))
        mDataTask->cancel();
    // The date is stored whatever the outcome, so a failed request also uses up the day. It goes
    // before the flag: otherwise a ping could look due again. The main thread must not itself wait
    // for this queue, or both would block.
    dispatch_sync(dispatch_get_main_queue(), [] {
        setLastTrackingDate(now());
        sInFlight = false;
    });
}

bool DXUTrackUsageOperation::didReceiveResponse(NSURLSessionDataTask&, const NSHTTPURLResponse&)
{
    return true;
}

void DXUTrackUsageOperation::didReceiveData(NSURLSessionDataTask&, const std::string&) {}

void DXUTrackUsageOperation::didCompleteWithError(NSURLSessionDataTask&, const std::optional<NSError>&)
{
    // A completion that comes after main has stopped waiting just raises the count, which nothing
    // else reads.
    mSemaphore.release();
}

void DXUTrackUsageOperation::setClockForTesting(std::function<double()> clock)
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    // A null clock brings back the system's, as now checks for one.
    Shared().clock = std::move(clock);
}

void DXUTrackUsageOperation::setTimeoutsForTesting(double requestSeconds, double waitSeconds)
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    Shared().requestTimeout = requestSeconds;
    Shared().waitTimeout = waitSeconds;
}

void DXUTrackUsageOperation::ResetForTesting()
{
    std::lock_guard<std::mutex> lock(Shared().mutex);
    // Puts back the starting values of State, which must be kept equal to these. The stored
    // identifier and date are left as they are.
    Shared().clock = nullptr;
    Shared().requestTimeout = 20.0;
    Shared().waitTimeout = 30.0;
    sInFlight = false;
}
