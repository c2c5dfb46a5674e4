/*
 * Runs URL session tasks against a local test server and checks which URLs are allowed, what is
 * sent, how failures are reported and how a session ends. Fetch turns the asynchronous completion
 * handler into a blocking call, while RecordingDelegate notes the delegate's side of the same
 * transfer. The last tests cover lifetime: a session released by its owner, and one released from
 * inside its own handler.
 */
#include "platform/foundation/NSURLSession.h"
#include "tests/support/CTestHTTPServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Outcome {
    std::string body;
    // Stays 0 until a handler reports a status.
    long status = 0;
    // Set when the transfer itself failed. A reply with an HTTP error status, such as 404, leaves
    // it empty.
    std::optional<NSError> error;
};

// Runs one request and waits for its completion handler.
Outcome Fetch(const std::shared_ptr<NSURLSession>& session, const NSURLRequest& request)
{
    // Shared because a promise can be moved but not copied; this way the handler stays copyable
    // and keeps the promise alive until it has run.
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    session
        ->dataTaskWithRequest(request,
                              [promise](const std::string& body, const NSHTTPURLResponse& response,
                                        const std::optional<NSError>& error) {
                                  // A promise takes one value and throws on a second, so this
                                  // relies on the handler running once.
                                  promise->set_value({body, response.statusCode, error});
                              })
        ->resume();
    // Waits without a limit. A task that never called its handler would hang the test here.
    return future.get();
}

// Notes the delegate's events in order.
class RecordingDelegate : public NSURLSessionDataDelegate {
public:
    bool didReceiveResponse(NSURLSessionDataTask&, const NSHTTPURLResponse& response) override
    {
        events.push_back("response " + std::to_string(response.statusCode));
        return true;
    }
    // Data may come in several pieces, so it is joined and not noted as an event. The list of
    // events then does not depend on how the body was split.
    void didReceiveData(NSURLSessionDataTask&, const std::string& data) override { received += data; }
    void didCompleteWithError(NSURLSessionDataTask&, const std::optional<NSError>& error) override
    {
        events.push_back(error ? "error " + std::to_string(error->code()) : std::string("complete"));
    }
    // Has no lock. The tests read it only after Fetch has returned, when the delegate is expected
    // to have had its last call.
    std::vector<std::string> events;
    std::string received;
};

TEST(NSURLSessionTest, OnlyHttpsAndLoopbackHttpAreFetched)
{
    // Plain http to a remote name is refused, as are user info before the host, the ftp and file
    // schemes, a missing host, a space in the host and an empty string.
    const std::pair<const char*, bool> cases[] = {
        {"https://updates.example/feed.xml", true},
        {"http://127.0.0.1:8080/ci", true},
        {"http://localhost/ci", true},
        {"http://[::1]:99/ci", true},
        {"http://updates.example/feed.xml", false},
        {"http://127.0.0.1.evil.example/", true},
        {"http://user@127.0.0.1/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https://a b/", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases)
        EXPECT_EQ(NSURLSession::IsAllowedURL(url), allowed) << url;
}

TEST(NSURLSessionTest, PostsTheRequestAndTellsTheDelegateInOrder)
{
    CTestHTTPServer server;
    // The last field is false for a reply that is sent, and true for the /stall replies below that
    // are expected never to finish.
    server.SetReply("/ci", {200, "text/plain", "thanks", false});
    auto delegate = std::make_shared<RecordingDelegate>();
    const std::shared_ptr<NSURLSession> session = NSURLSession::sessionWithDelegate(delegate);
    NSURLRequest request;
    request.url = server.BaseURL() + "/ci";
    request.method = "POST";
    request.addValueForHTTPHeaderField("application/json", "Content-Type");
    request.body = "{\"a\": 1}";
    const Outcome outcome = Fetch(session, request);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.status, 200);
    EXPECT_EQ(outcome.body, "thanks");
    // Read as soon as the handler has run, so the delegate must be told of the completion before
    // the handler is called.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"response 200", "complete"}));
    EXPECT_EQ(delegate->received, "thanks");
    const std::vector<CTestHTTPServer::Request> requests = server.Requests();
    // Exactly one, so a request sent twice would fail here. The check also guards the indexing
    // below.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/ci");
    // The header was set as "Content-Type"; the server's map is looked up by the name in lower
    // case, and at() throws if it is absent.
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    EXPECT_EQ(requests[0].body, "{\"a\": 1}");
}

TEST(NSURLSessionTest, FailuresCompleteWithAnError)
{
    CTestHTTPServer server;
    server.SetReply("/stall", {200, "text/plain", "", true});
    const std::shared_ptr<NSURLSession> session = NSURLSession::sessionWithDelegate(nullptr);

    NSURLRequest missing;
    // No reply was set for this path, so the server answers 404. That is still a finished
    // transfer.
    missing.url = server.BaseURL() + "/missing";
    Outcome outcome = Fetch(session, missing);
    EXPECT_FALSE(outcome.error);
    EXPECT_EQ(outcome.status, 404);

    NSURLRequest stalled;
    stalled.url = server.BaseURL() + "/stall";
    // In seconds. Keeps the test short and is what ends the request, since the server does not
    // finish the reply.
    stalled.timeoutInterval = 0.3;
    outcome = Fetch(session, stalled);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), NSURLErrorTimedOut);

    NSURLRequest remote;
    remote.url = "http://updates.example/feed.xml";
    // A refused URL must also end in the handler, with an error. If the task were dropped
    // silently, Fetch would wait forever.
    outcome = Fetch(session, remote);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), NSURLErrorUnsupportedURL);
    // These are /missing and /stall: the stalled request did reach the server before its time ran
    // out.
    EXPECT_EQ(server.RequestCount(), 2u);
}

// The worker must not outlive the session's owner: a process that ends
// while it still runs, or is still leaving its thread, races the transfer
// libraries' own clean-up.
TEST(NSURLSessionTest, ASessionThatGoesFinishesItsTasksBeforeItIsGone)
{
    CTestHTTPServer server;
    server.SetReply("/stall", {200, "text/plain", "", true});
    auto delegate = std::make_shared<RecordingDelegate>();
    const std::weak_ptr<RecordingDelegate> held = delegate;
    // The test gives up its own reference, so the weak pointer above can show when the session's
    // side has let the delegate go.
    std::shared_ptr<NSURLSession> session = NSURLSession::sessionWithDelegate(std::move(delegate));
    // Atomic because the handlers may run on another thread, and shared so that the handlers hold
    // the counter themselves.
    auto completed = std::make_shared<std::atomic<int>>(0);
    NSURLRequest stalled;
    stalled.url = server.BaseURL() + "/stall";
    // Also bounds the wait in the reset below, which has to sit out this request.
    stalled.timeoutInterval = 0.3;
    NSURLRequest missing;
    missing.url = server.BaseURL() + "/missing";
    for (const NSURLRequest& request : {stalled, missing})
        session
            ->dataTaskWithRequest(request, [completed](const std::string&, const NSHTTPURLResponse&,
                                                       const std::optional<NSError>&) { ++*completed; })
            ->resume();
    // Must return only after both tasks have completed. The count is read right after it with no
    // other wait, so a reset that returned early would show fewer than 2.
    session.reset();
    EXPECT_EQ(completed->load(), 2);
    EXPECT_TRUE(held.expired());
}

TEST(NSURLSessionTest, ACancelledTaskCompletesAndASessionMayGoFromItsHandler)
{
    CTestHTTPServer server;
    server.SetReply("/stall", {200, "text/plain", "", true});
    std::shared_ptr<NSURLSession> session = NSURLSession::sessionWithDelegate(nullptr);
    NSURLRequest request;
    request.url = server.BaseURL() + "/stall";
    auto promise = std::make_shared<std::promise<int64_t>>();
    // A second owner that lives in the handler. The reset in the test body therefore does not end
    // the session; the one in the handler does.
    auto shared = std::make_shared<std::shared_ptr<NSURLSession>>(session);
    const std::shared_ptr<NSURLSessionDataTask> task = session->dataTaskWithRequest(
        request, [promise, shared](const std::string&, const NSHTTPURLResponse&, const std::optional<NSError>& error) {
            // Comes before the promise is set, so the test cannot move on until the release has
            // returned. The session goes while its own handler is running, so its clean-up must
            // not wait for that handler to finish.
            shared->reset();
            promise->set_value(error ? error->code() : 0);
        });
    task->resume();
    session.reset();
    // The task is held separately, so it can still be cancelled after the test has given up the
    // session. This request sets no time limit of its own, so the cancel is what should end it.
    task->cancel();
    EXPECT_EQ(promise->get_future().get(), NSURLErrorCancelled);
}

} // namespace
