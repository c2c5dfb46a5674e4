#include "platform/foundation/NSURLSession.h"

#include "platform/lazylibs/LazyCurl.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Transfer {
    NSURLSessionDataTask* task = nullptr;
    NSURLSessionDataDelegate* delegate = nullptr;
    CURL* curl = nullptr;
    std::string body;
    bool responseTold = false;
    bool refused = false;
    const std::atomic<bool>* cancelled = nullptr;
};

void TellResponse(Transfer& transfer)
{
    if (transfer.responseTold)
        return;
    transfer.responseTold = true;
    NSHTTPURLResponse response;
    LazyCurl::EasyGetinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
    if (transfer.delegate != nullptr && !transfer.delegate->didReceiveResponse(*transfer.task, response))
        transfer.refused = true;
}

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    Transfer& transfer = *static_cast<Transfer*>(user);
    TellResponse(transfer);
    if (transfer.refused)
        return 0;
    const std::string chunk(data, size * count);
    transfer.body += chunk;
    if (transfer.delegate != nullptr)
        transfer.delegate->didReceiveData(*transfer.task, chunk);
    return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

} // namespace

struct NSURLSession::Core {
    std::shared_ptr<NSURLSessionDataDelegate> delegate;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<NSURLSessionDataTask>> queue;
    std::shared_ptr<NSURLSessionDataTask> running;
    bool closing = false;
    std::thread worker;

    void Run(const std::shared_ptr<Core>& self);
    void Perform(NSURLSessionDataTask& task);
};

bool NSURLSession::IsAllowedURL(const std::string& url)
{
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    const std::string scheme = Lower(url.substr(0, schemeEnd));
    if (scheme != "https" && scheme != "http")
        return false;
    if (url.find_first_of(" \t\r\n") != std::string::npos)
        return false;
    const size_t hostStart = schemeEnd + 3;
    const size_t authorityEnd = url.find_first_of("/?#", hostStart);
    const std::string authority = url.substr(hostStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                          : authorityEnd - hostStart);
    // No user information: it hides the real host from a reader.
    if (authority.empty() || authority.find('@') != std::string::npos)
        return false;
    std::string host;
    if (authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty())
        return false;
    if (scheme == "https")
        return true;
    host = Lower(host);
    return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

std::shared_ptr<NSURLSession> NSURLSession::sessionWithDelegate(std::shared_ptr<NSURLSessionDataDelegate> delegate)
{
    return std::shared_ptr<NSURLSession>(new NSURLSession(std::move(delegate)));
}

NSURLSession::NSURLSession(std::shared_ptr<NSURLSessionDataDelegate> delegate) : mCore(std::make_shared<Core>())
{
    mCore->delegate = std::move(delegate);
    std::lock_guard<std::mutex> lock(mCore->mutex);
    mCore->worker = std::thread([core = mCore] { core->Run(core); });
}

NSURLSession::~NSURLSession()
{
    // Queued tasks still run and complete; the worker ends after them and
    // lets go of the delegate.
    {
        std::lock_guard<std::mutex> lock(mCore->mutex);
        mCore->closing = true;
        mCore->changed.notify_all();
    }
    // Waited for, so that no transfer outlives the session's owner or is
    // still running, or leaving its thread, while the process ends and the
    // transfer libraries clean up. A session that goes from one of its own
    // callbacks cannot wait for itself: its worker ends on its own.
    if (mCore->worker.get_id() == std::this_thread::get_id())
        mCore->worker.detach();
    else
        mCore->worker.join();
}

std::shared_ptr<NSURLSessionDataTask> NSURLSession::dataTaskWithRequest(const NSURLRequest& request,
                                                                        CompletionHandler completion)
{
    return std::shared_ptr<NSURLSessionDataTask>(new NSURLSessionDataTask(mCore, request, std::move(completion)));
}

void NSURLSession::invalidateAndCancel()
{
    std::lock_guard<std::mutex> lock(mCore->mutex);
    for (const auto& task : mCore->queue)
        task->mCancelled = true;
    if (mCore->running)
        mCore->running->mCancelled = true;
}

void NSURLSessionDataTask::resume()
{
    if (mResumed.exchange(true))
        return;
    const std::shared_ptr<NSURLSession::Core> core = mSession.lock();
    if (!core)
        return;
    std::lock_guard<std::mutex> lock(core->mutex);
    // A session that is going takes no new work.
    if (core->closing)
        return;
    core->queue.push_back(shared_from_this());
    core->changed.notify_all();
}

void NSURLSessionDataTask::cancel()
{
    mCancelled = true;
}

void NSURLSession::Core::Run(const std::shared_ptr<Core>& self)
{
    std::shared_ptr<Core> keep = self;
    for (;;) {
        std::shared_ptr<NSURLSessionDataTask> task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return closing || !queue.empty(); });
            if (queue.empty()) {
                // Closing with nothing left.
                delegate.reset();
                return;
            }
            task = queue.front();
            queue.pop_front();
            running = task;
        }
        Perform(*task);
        std::lock_guard<std::mutex> lock(mutex);
        running.reset();
    }
}

void NSURLSession::Core::Perform(NSURLSessionDataTask& task)
{
    const NSURLRequest& request = task.mRequest;
    Transfer transfer;
    transfer.task = &task;
    transfer.delegate = delegate.get();
    transfer.cancelled = &task.mCancelled;
    std::optional<NSError> error;
    NSHTTPURLResponse response;

    if (task.mCancelled) {
        error = NSError(NSURLErrorCancelled, "cancelled");
    } else if (!NSURLSession::IsAllowedURL(request.url)) {
        error = NSError(NSURLErrorUnsupportedURL, "only https addresses, and http on this machine, are fetched");
    } else if (CURL* curl = LazyCurl::EasyInit()) {
        transfer.curl = curl;
        curl_slist* headers = nullptr;
        for (const auto& [field, value] : request.headerFields)
            headers = LazyCurl::SlistAppend(headers, (field + ": " + value).c_str());
        // No "Expect: 100-continue" round trip.
        headers = LazyCurl::SlistAppend(headers, "Expect:");
        LazyCurl::EasySetopt(curl, CURLOPT_URL, request.url.c_str());
        LazyCurl::EasySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        LazyCurl::EasySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        LazyCurl::EasySetopt(curl, CURLOPT_NOSIGNAL, 1L);
        LazyCurl::EasySetopt(curl, CURLOPT_HTTPHEADER, headers);
        LazyCurl::EasySetopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.method == "POST" || !request.body.empty()) {
            LazyCurl::EasySetopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            LazyCurl::EasySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
        const double timeout = std::isfinite(request.timeoutInterval) && request.timeoutInterval > 0
                                   ? std::min(request.timeoutInterval, 86400.0)
                                   : 60.0;
        LazyCurl::EasySetopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout * 1000.0));
        LazyCurl::EasySetopt(curl, CURLOPT_WRITEFUNCTION, OnData);
        LazyCurl::EasySetopt(curl, CURLOPT_WRITEDATA, &transfer);
        LazyCurl::EasySetopt(curl, CURLOPT_NOPROGRESS, 0L);
        LazyCurl::EasySetopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        LazyCurl::EasySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
        const CURLcode result = LazyCurl::EasyPerform(curl);
        if (result == CURLE_OK)
            TellResponse(transfer);
        LazyCurl::EasyGetinfo(curl, CURLINFO_RESPONSE_CODE, &response.statusCode);
        if (result == CURLE_ABORTED_BY_CALLBACK)
            error = NSError(NSURLErrorCancelled, "cancelled");
        else if (result == CURLE_OPERATION_TIMEDOUT)
            error = NSError(NSURLErrorTimedOut, "the request timed out");
        else if (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST)
            error = NSError(NSURLErrorCannotConnectToHost, LazyCurl::EasyStrerror(result));
        else if (result == CURLE_WRITE_ERROR && transfer.refused)
            error = NSError(NSURLErrorCancelled, "cancelled");
        else if (result != CURLE_OK)
            error = NSError(NSURLErrorUnknown, LazyCurl::EasyStrerror(result));
        LazyCurl::SlistFreeAll(headers);
        LazyCurl::EasyCleanup(curl);
    } else {
        const std::string reason = LazyCurl::Error();
        error = NSError(NSURLErrorUnknown, reason.empty() ? "no transfer could be made" : reason);
    }
    if (delegate)
        delegate->didCompleteWithError(task, error);
    if (task.mCompletion) {
        // Let go of the handler once told, so what it holds goes with it.
        NSURLSession::CompletionHandler completion = std::move(task.mCompletion);
        task.mCompletion = nullptr;
        completion(transfer.body, response, error);
    }
}
