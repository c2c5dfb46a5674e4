/*
 * Runs one update check at a time, from permission to result. The two public entry points record
 * themselves and meet in check(), which asks the delegate and starts a fetch; its completion moves
 * to the main queue, where finish() reads the feed, picks an item and compares versions. The
 * members have no lock and rely on the main thread, so the fetch callback works on copies until it
 * gets there. A generation number ties an answer to the state that asked for it.
 */
#include "platform/updater/SUUpdater.h"

#include "platform/dispatch/Dispatch.h"

SUUpdater& SUUpdater::sharedUpdater()
{
    static SUUpdater sUpdater;
    return sUpdater;
}

SUUpdater::~SUUpdater()
{
    // A check's answer has no one to go to once the updater goes: the
    // session waits for its worker, which then ends at once instead of
    // holding the program's exit until the fetch times out.
    if (mSession)
        mSession->invalidateAndCancel();
}

// The old timer is invalidated before a new one is made, so calling this twice with true leaves
// one repeating timer, with its interval counted from the second call.
void SUUpdater::setAutomaticallyChecksForUpdates(bool automatic)
{
    mAutomatic = automatic;
    mCalls.push_back(std::string("automatic ") + (automatic ? "1" : "0"));
    if (mTimer)
        mTimer->invalidate();
    mTimer.reset();
    if (automatic)
        mTimer = NSTimer::scheduledTimerWithTimeInterval(kCheckInterval, true,
                                                         [](NSTimer&) { sharedUpdater().checkForUpdatesInBackground(); });
}

void SUUpdater::checkForUpdates()
{
    mCalls.push_back("check user");
    check(true);
}

void SUUpdater::checkForUpdatesInBackground()
{
    mCalls.push_back("check background");
    check(false);
}

// The delegate is asked before the busy test, so even a call made during a fetch can be recorded
// as refused. A permitted call during a fetch returns without a result of its own; the running
// fetch reports with the userInitiated value it started with.
void SUUpdater::check(bool userInitiated)
{
    const std::shared_ptr<SUUpdaterDelegate> delegate = mDelegate.lock();
    if (delegate && !delegate->updaterMayCheckForUpdates(*this)) {
        mCalls.push_back("refused");
        return;
    }
    if (mChecking)
        return;
    if (mFeedURL.empty()) {
        // This result is told synchronously, inside the caller's call, and mChecking stays false.
        SUUpdateCheckResult result;
        result.kind = SUUpdateCheckResult::Kind::NotConfigured;
        result.userInitiated = userInitiated;
        result.error = "no update server is set";
        tell(result);
        return;
    }
    mChecking = true;
    if (!mSession)
        mSession = NSURLSession::sessionWithDelegate(nullptr);
    NSURLRequest request;
    request.url = mFeedURL;
    request.timeoutInterval = mRequestTimeout;
    request.cachePolicy = NSURLRequest::NSURLRequestReloadIgnoringLocalCacheData;
    // The callback captures this number and not the updater. On the main queue it looks the
    // updater up again and drops the answer if a reset has raised mGeneration since.
    const uint64_t generation = mGeneration;
    mSession
        ->dataTaskWithRequest(request,
                              [generation, userInitiated](const std::string& body, const NSHTTPURLResponse& response,
                                                          const std::optional<NSError>& error) {
                                  // The block copies body, response and error, because the
                                  // references may end with the callback, before the main queue
                                  // runs the block.
                                  dispatch_async(dispatch_get_main_queue(), [=] {
                                      SUUpdater& updater = sharedUpdater();
                                      if (updater.mGeneration == generation)
                                          updater.finish(userInitiated, body, response, error);
                                  });
                              })
        ->resume();
}

void SUUpdater::finish(bool userInitiated, const std::string& body, const NSHTTPURLResponse& response,
                       const std::optional<NSError>& error)
{
    // Cleared before the handler is told, so the handler can start the next check from within its
    // own call.
    mChecking = false;
    SUUpdateCheckResult result;
    result.userInitiated = userInitiated;
    // Error stands until the feed has been read, so the failing branches only fill in the text.
    result.kind = SUUpdateCheckResult::Kind::Error;
    if (error) {
        result.error = error->localizedDescription();
    } else if (response.statusCode != 200) {
        result.error = "the update server answered " + std::to_string(response.statusCode);
    } else {
        std::string why;
        const std::optional<std::vector<SUAppcastItem>> items = SUAppcast::Parse(body, &why);
        if (!items) {
            result.error = why;
        } else {
            // A delegate's choice is final, even when it chooses none. Without a delegate the
            // feed's first item is taken, whatever the versions of the others.
            const std::shared_ptr<SUUpdaterDelegate> delegate = mDelegate.lock();
            std::optional<SUAppcastItem> best;
            if (delegate)
                best = delegate->bestValidUpdateInAppcast(*items, *this);
            else if (!items->empty())
                best = items->front();
            // With no current version set, any chosen item counts as newer. Otherwise it must
            // compare above 0, so an equal version ends as NoUpdate.
            const bool newer = best && (mCurrentVersion.empty() ||
                                        SUAppcast::CompareVersions(best->versionString, mCurrentVersion) > 0);
            result.kind = newer ? SUUpdateCheckResult::Kind::Offer : SUUpdateCheckResult::Kind::NoUpdate;
            if (newer)
                result.item = *best;
        }
    }
    tell(result);
}

void SUUpdater::tell(const SUUpdateCheckResult& result)
{
    if (mResultHandler)
        mResultHandler(result);
}

void SUUpdater::ResetForTesting()
{
    // Raised so that a completion already waiting on the main queue no longer matches; it would
    // otherwise clear mChecking and tell an old result into the fresh state.
    ++mGeneration;
    if (mTimer)
        mTimer->invalidate();
    mTimer.reset();
    if (mSession)
        mSession->invalidateAndCancel();
    mSession.reset();
    mDelegate.reset();
    mFeedURL.clear();
    mAutomatic = false;
    mSendsSystemProfile = false;
    mCurrentVersion.clear();
    mRequestTimeout = 20.0;
    mResultHandler = nullptr;
    mChecking = false;
    mCalls.clear();
}
