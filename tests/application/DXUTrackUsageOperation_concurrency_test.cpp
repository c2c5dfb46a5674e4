/*
 * Sends usage pings to a local HTTP server and checks what is posted, when a ping is due and that
 * an attempt stores its date whatever its outcome. The fixture pins what the body and the due
 * check depend on: clock, locale, system files, machine name and endpoint. A ping runs in the
 * background but hands its date to the main queue, so a test has to keep serving mLoop until
 * isInFlight() turns false. One test calls main() on a thread of its own to show that the
 * operation waits for that store.
 */
#include "application/DXUTrackUsageOperation.h"
#include "tests/application/DXUApplicationTest.h"
#include "tests/support/CTestHTTPServer.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <set>
#include <thread>

namespace {

class DXUTrackUsageOperationTest : public DXUApplicationTest {
protected:
    void SetUp() override
    {
        DXUApplicationTest::SetUp();
        // These three outrank LANG when a locale is looked up, so a value left over from the
        // developer's shell would hide the one set below. From "de_DE.UTF-8" the body takes the
        // language "de" and the country "DE".
        unsetenv("LANGUAGE");
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", "de_DE.UTF-8", 1);
        // Both NAME and PRETTY_NAME are given so that a test can tell which one is sent. The
        // product name ends in a newline, which must not reach the body.
        MakeFile("os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n");
        MakeFile("product_name", "Test Machine 3000\n");
        NSProcessInfo::Overrides overrides;
        overrides.osReleasePath = mHome.Path("os-release");
        overrides.productNamePath = mHome.Path("product_name");
        overrides.machine = "x86_64";
        NSProcessInfoTestingOverride(overrides);
        // The clock reads mNow at each call, so a test moves time by changing the member.
        DXUTrackUsageOperation::setClockForTesting([this] { return mNow; });
        // Long enough that a busy machine's answer still comes within it.
        DXUTrackUsageOperation::setTimeoutsForTesting(30.0, 60.0);
        // The operation appends "/ci" to the endpoint. The last field of a reply makes the server
        // stall.
        mServer.SetReply("/ci", {200, "application/json", "{}", false});
        NSUserDefaults::standardUserDefaults()->setObject(mServer.BaseURL(), DXUTrackUsageOperation::kEndpointKey);
    }

    // Runs the main queue until the ping in flight has stored its date.
    bool WaitForPing()
    {
        // The steady clock is not moved by changes to the system time. The limit turns a ping that
        // never ends into a failed test instead of a hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // With no ping in flight this returns true at once, so a caller proves that a ping ran by
        // the stored date or the request count.
        while (DXUTrackUsageOperation::isInFlight()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // The date is stored by work on the main queue. Sleeping alone would leave the ping in
            // flight until the deadline.
            mLoop.RunPending();
        }
        return true;
    }

    nlohmann::json SentBody(size_t index = 0)
    {
        const std::vector<CTestHTTPServer::Request> requests = mServer.Requests();
        // An index past the received requests gives a null value; a body that is not JSON makes
        // parse() throw.
        return index < requests.size() ? nlohmann::json::parse(requests[index].body) : nlohmann::json();
    }

    // As a member it is constructed before SetUp() runs, so it sees the locale variables before
    // they are changed.
    CTestSavedEnvironment mLocaleEnvironment{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    CTestHTTPServer mServer;
    // In seconds, on the same scale as lastTrackingDate(). A test may change it between pings.
    double mNow = 800000000.0;
};

TEST_F(DXUTrackUsageOperationTest, AFirstPingPostsExactlyTheListedKeys)
{
    DXUTrackUsageOperation::run();
    ASSERT_TRUE(WaitForPing());
    const std::vector<CTestHTTPServer::Request> requests = mServer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/ci");
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/json");
    // Indented JSON.
    EXPECT_NE(requests[0].body.find("\n    \""), std::string::npos);

    const nlohmann::json body = SentBody();
    std::set<std::string> keys;
    for (const auto& [key, value] : body.items())
        keys.insert(key);
    // Comparing the whole set catches an added key as well as a missing one.
    EXPECT_EQ(keys, (std::set<std::string>{"client", "client_coefficient", "language", "country", "cpuarchitecture",
                                           "os_version", "system_coefficient", "machine"}));
    EXPECT_EQ(body["client"], "TRV");
    const std::string client = NSUserDefaults::standardUserDefaults()->stringForKey("_ci");
    // A UUID in text form: 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(client.size(), 36u);
    EXPECT_EQ(body["client_coefficient"], client);
    EXPECT_EQ(body["language"], "de");
    EXPECT_EQ(body["country"], "DE");
    EXPECT_EQ(body["cpuarchitecture"], "x86_64");
    EXPECT_EQ(body["os_version"], "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(body["system_coefficient"], "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(body["machine"]["model"], "Test Machine 3000");
    // The model, the processor count and the memory size, with no room for a fourth value.
    EXPECT_EQ(body["machine"].size(), 3u);
    EXPECT_TRUE(body["machine"]["processorCount"].is_number_unsigned());
    EXPECT_GT(body["machine"]["physicalMemory"].get<uint64_t>(), 0u);
    EXPECT_EQ(DXUTrackUsageOperation::lastTrackingDate(), mNow);
}

TEST_F(DXUTrackUsageOperationTest, AnOperationMakesTheIdentifierAndEndsOnlyOnceTheDateIsStored)
{
    ASSERT_TRUE(NSUserDefaults::standardUserDefaults()->stringForKey("_ci").empty());
    auto operation = std::make_shared<DXUTrackUsageOperation>(mServer.BaseURL());
    // Shared between the test and the thread and kept on the heap, because a thread detached on
    // failure may still write to it after the test has returned.
    struct End {
        std::atomic<bool> reached{false};
        std::optional<double> date;
    };
    auto end = std::make_shared<End>();
    std::thread queue([operation, end] {
        operation->main();
        // Read on the operation's thread directly after main() returns. Read later, a date stored
        // too late would go unnoticed.
        end->date = DXUTrackUsageOperation::lastTrackingDate();
        // Set last, so that whoever sees it true also sees the date written before it.
        end->reached = true;
    });
    // The main queue stores the date; the operation waits for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!end->reached && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Joining the thread without serving the main queue would deadlock: main() waits for a
        // store that this thread has to run.
        mLoop.RunPending();
    }
    if (!end->reached) {
        // join() might never return here, and destroying a std::thread that is still joinable
        // would end the whole test program.
        queue.detach();
        FAIL() << "the operation did not end";
    }
    queue.join();
    EXPECT_EQ(end->date, mNow);
    ASSERT_NE(operation->dataTask(), nullptr);
    EXPECT_EQ(operation->dataTask()->originalRequest().url, mServer.BaseURL() + "/ci");
    const std::string client = NSUserDefaults::standardUserDefaults()->stringForKey("_ci");
    EXPECT_EQ(client.size(), 36u);
    EXPECT_EQ(SentBody()["client_coefficient"], client);
}

TEST_F(DXUTrackUsageOperationTest, KeysWithoutAValueAreLeftOut)
{
    // No region follows the language, so there is no country to send.
    setenv("LANG", "en", 1);
    NSProcessInfo::Overrides overrides;
    // Neither file was created, so the system version and the model have no source.
    overrides.osReleasePath = mHome.Path("no-os-release");
    overrides.productNamePath = mHome.Path("no-product-name");
    overrides.machine = "aarch64";
    NSProcessInfoTestingOverride(overrides);
    // The body is built directly; nothing is sent in this test.
    const nlohmann::json body = DXUTrackUsageOperation::makeBodyObject();
    EXPECT_EQ(body["language"], "en");
    EXPECT_FALSE(body.contains("country"));
    // "aarch64" has no name in the body's terms, so the key is left out rather than sent with the
    // raw name.
    EXPECT_FALSE(body.contains("cpuarchitecture"));
    EXPECT_FALSE(body.contains("os_version"));
    EXPECT_FALSE(body["machine"].contains("model"));
    // Without the model, the processor count and the memory size remain.
    EXPECT_EQ(body["machine"].size(), 2u);
    EXPECT_EQ(body["system_coefficient"], "00000000-0000-0000-0000-000000000000");

    // Each pair holds the machine name the system reports and the name expected in the body:
    // "i686" is sent as "i386", the two PowerPC names go unchanged.
    const std::pair<const char*, const char*> machines[] = {{"i686", "i386"}, {"ppc64", "ppc64"}, {"ppc", "ppc"}};
    for (const auto& [machine, name] : machines) {
        overrides.machine = machine;
        NSProcessInfoTestingOverride(overrides);
        EXPECT_EQ(DXUTrackUsageOperation::makeBodyObject()["cpuarchitecture"], name) << machine;
    }
    // A locale of "C" reads as English.
    setenv("LANG", "C", 1);
    EXPECT_EQ(DXUTrackUsageOperation::makeBodyObject()["language"], "en");
}

TEST_F(DXUTrackUsageOperationTest, APingIsDueOnlyMoreThanADayAfterTheLast)
{
    // 86400 seconds are one day. The comparison is strict: exactly a day is not yet due, while
    // 86400.001 seconds further down are.
    DXUTrackUsageOperation::setLastTrackingDate(mNow - 86400.0);
    DXUTrackUsageOperation::run();
    // run() marks a ping as in flight before it returns, so false directly afterwards means that
    // none was started.
    EXPECT_FALSE(DXUTrackUsageOperation::isInFlight());
    // A date in the future gives a negative age, here -10 seconds, and is not due either.
    DXUTrackUsageOperation::setLastTrackingDate(mNow + 10.0);
    DXUTrackUsageOperation::run();
    EXPECT_FALSE(DXUTrackUsageOperation::isInFlight());
    EXPECT_EQ(mServer.RequestCount(), 0u);

    DXUTrackUsageOperation::setLastTrackingDate(mNow - 86400.001);
    DXUTrackUsageOperation::run();
    // The timer's next call finds this one under way and queues nothing.
    DXUTrackUsageOperation::run();
    ASSERT_TRUE(WaitForPing());
    EXPECT_EQ(mServer.RequestCount(), 1u);
    EXPECT_EQ(DXUTrackUsageOperation::lastTrackingDate(), mNow);
    // The date just stored equals the clock, an age of 0, so nothing starts.
    DXUTrackUsageOperation::run();
    EXPECT_FALSE(DXUTrackUsageOperation::isInFlight());
    // The identifier stays.
    const std::string client = NSUserDefaults::standardUserDefaults()->stringForKey("_ci");
    // Asking again returns the stored identifier and does not make a new one.
    EXPECT_EQ(DXUTrackUsageOperation::clientIdentifier(), client);
}

TEST_F(DXUTrackUsageOperationTest, AFailedOrStalledRequestStillStoresTheDate)
{
    for (const char* reply : {"404", "stall"}) {
        // The stalled reply never completes, so a short timeout has to end the request well within
        // the limit of WaitForPing().
        if (std::string(reply) == "stall")
            DXUTrackUsageOperation::setTimeoutsForTesting(0.3, 30.0);
        mServer.SetReply("/ci", {std::string(reply) == "404" ? 404 : 200, "text/plain", "", std::string(reply) == "stall"});
        // Without this the second round would not be due: its clock is just 100 seconds past the
        // date stored by the first.
        NSUserDefaults::standardUserDefaults()->removeObjectForKey("_ltd");
        // Each round has its own time, 800000100 and then 800000200, so the date of one cannot
        // pass for that of the other.
        mNow += 100.0;
        DXUTrackUsageOperation::run();
        ASSERT_TRUE(WaitForPing()) << reply;
        EXPECT_EQ(DXUTrackUsageOperation::lastTrackingDate(), mNow) << reply;
    }
    // One request for each round: a failed ping is not tried again by itself.
    EXPECT_EQ(mServer.RequestCount(), 2u);
}

TEST_F(DXUTrackUsageOperationTest, WithoutAnEndpointNothingIsSentOrStored)
{
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(DXUTrackUsageOperation::kEndpointKey);
    DXUTrackUsageOperation::run();
    EXPECT_FALSE(DXUTrackUsageOperation::isInFlight());
    // The date is optional and empty here, which differs from a stored date of 0.
    EXPECT_FALSE(DXUTrackUsageOperation::lastTrackingDate());
    EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->stringForKey("_ci").empty());
    // Plain http to another machine is refused, and the attempt still counts.
    NSUserDefaults::standardUserDefaults()->setObject("http://usage.example", DXUTrackUsageOperation::kEndpointKey);
    DXUTrackUsageOperation::run();
    ASSERT_TRUE(WaitForPing());
    // Because the refused attempt has a date, the next one is not due until more than a day later.
    EXPECT_EQ(DXUTrackUsageOperation::lastTrackingDate(), mNow);
    EXPECT_EQ(mServer.RequestCount(), 0u);
}

} // namespace
