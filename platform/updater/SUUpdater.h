#pragma once

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSURLSession.h"
#include "platform/updater/SUAppcast.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SUUpdater;

// The answers the application gives the updater.
class SUUpdaterDelegate {
public:
    virtual ~SUUpdaterDelegate() = default;
    // Asked before every check, background or user-initiated.
    virtual bool updaterMayCheckForUpdates(SUUpdater& updater) = 0;
    // The item to offer, of the feed's items in order; none offers nothing.
    virtual std::optional<SUAppcastItem> bestValidUpdateInAppcast(const std::vector<SUAppcastItem>& items,
                                                                  SUUpdater& updater) = 0;
};

// How a check ended, told on the main queue.
struct SUUpdateCheckResult {
    enum class Kind { Offer, NoUpdate, Error, NotConfigured };
    Kind kind = Kind::NoUpdate;
    bool userInitiated = false;
    SUAppcastItem item;
    std::string error;
};

// The software updater: fetches the update feed through a URL session,
// reads it and tells its result handler which version it offers when that
// is newer than the running one. It downloads and installs nothing.
// Checks run when the user asks and, with automatic checks on, once a day;
// the delegate is asked before each. Main thread only.
class SUUpdater {
public:
    using ResultHandler = std::function<void(const SUUpdateCheckResult& result)>;
    static constexpr double kCheckInterval = 86400.0;

    static SUUpdater& sharedUpdater();

    void setDelegate(std::weak_ptr<SUUpdaterDelegate> delegate) { mDelegate = std::move(delegate); }
    std::shared_ptr<SUUpdaterDelegate> delegate() const { return mDelegate.lock(); }
    // An empty address leaves the updater unconfigured: it fetches nothing.
    void setFeedURL(const std::string& url) { mFeedURL = url; }
    const std::string& feedURL() const { return mFeedURL; }
    void setAutomaticallyChecksForUpdates(bool automatic);
    bool automaticallyChecksForUpdates() const { return mAutomatic; }
    // Recorded only: no system profile is ever sent.
    void setSendsSystemProfile(bool sends) { mSendsSystemProfile = sends; }
    bool sendsSystemProfile() const { return mSendsSystemProfile; }
    // The running version, compared with the offered item's.
    void setCurrentVersion(const std::string& version) { mCurrentVersion = version; }
    void setResultHandler(ResultHandler handler) { mResultHandler = std::move(handler); }
    // Seconds a fetch may take.
    void setRequestTimeout(double seconds) { mRequestTimeout = seconds; }

    void checkForUpdates();
    void checkForUpdatesInBackground();
    // Whether a fetch is under way.
    bool isChecking() const { return mChecking; }

    // Every call, in order ("delegate", "feed <url>", "automatic 1",
    // "profile 0", "check user", "check background", "refused").
    const std::vector<std::string>& calls() const { return mCalls; }
    void ResetForTesting();

private:
    SUUpdater() = default;
    ~SUUpdater();
    void check(bool userInitiated);
    void finish(bool userInitiated, const std::string& body, const NSHTTPURLResponse& response,
                const std::optional<NSError>& error);
    void tell(const SUUpdateCheckResult& result);

    std::weak_ptr<SUUpdaterDelegate> mDelegate;
    std::string mFeedURL;
    bool mAutomatic = false;
    bool mSendsSystemProfile = false;
    std::string mCurrentVersion;
    double mRequestTimeout = 20.0;
    ResultHandler mResultHandler;
    std::shared_ptr<NSTimer> mTimer;
    std::shared_ptr<NSURLSession> mSession;
    bool mChecking = false;
    // Bumped by a reset, so a fetch of before the reset tells nothing.
    uint64_t mGeneration = 0;
    std::vector<std::string> mCalls;
};
