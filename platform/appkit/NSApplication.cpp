/*
 * Runs the application's main loop and its nested modal loops, and routes actions to whoever
 * responds to them. Both kinds of loop follow one pattern: a source keeps the run loop waiting, a
 * flag says when to end, and signalling the source makes the loop look at the flag again. So the
 * flag must be set before the signal. Modal sessions sit in a mutex-guarded stack with the
 * innermost last; terminate marks them all stopped and then wakes the main run.
 */
#include "platform/appkit/NSApplication.h"

#include "platform/appkit/NSMenuItem.h"
#include "platform/appkit/NSUserInterfaceValidations.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/CFString.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

const char* const NSModalPanelRunLoopMode = "NSModalPanelRunLoopMode";
const NSNotificationName NSApplicationDidFinishLaunchingNotification = "NSApplicationDidFinishLaunchingNotification";
const NSNotificationName NSApplicationWillTerminateNotification = "NSApplicationWillTerminateNotification";
const NSNotificationName NSApplicationDidBecomeActiveNotification = "NSApplicationDidBecomeActiveNotification";

// One modal run, shared between the stack and the runModalForWindow call that waits on it. The
// code is written once, together with stopped, so a later stop cannot change the answer.
struct NSApplication::Session {
    NSWindowPtr window;
    CFRunLoopSourceRef source = nullptr;
    bool stopped = false;
    NSModalResponse code = NSModalResponseAbort;
};

namespace {

// Does nothing on purpose: handling the source is enough to make the run loop return to its
// caller, which then checks its flag.
void WakeOnly(void*) {}

} // namespace

NSApplicationPtr NSApplication::sharedApplication()
{
    static const NSApplicationPtr sApplication = std::make_shared<NSApplication>();
    return sApplication;
}

NSModalResponse NSApplication::runModalForWindow(const NSWindowPtr& window)
{
    if (!window)
        return NSModalResponseAbort;
    CFStringRef mode = CFStringCreateWithCString(nullptr, NSModalPanelRunLoopMode, kCFStringEncodingUTF8);
    // The session's source keeps the nested run waiting; a stop signals it.
    CFRunLoopSourceContext context;
    context.perform = WakeOnly;
    auto session = std::make_shared<Session>();
    session->window = window;
    session->source = CFRunLoopSourceCreate(nullptr, 0, &context);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFRunLoopAddSource(loop, session->source, mode);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Listed before the window is shown, so that a stop or a modalWindow call made while it
        // comes up already finds this session.
        mSessions.push_back(session);
    }
    window->makeKeyAndOrderFront(nullptr);
    for (;;) {
        {
            // Checked before each wait, because the window's showing may already have stopped the
            // session.
            std::lock_guard<std::mutex> lock(mMutex);
            if (session->stopped)
                break;
        }
        // Returns after one handled source, whichever it was, hence the loop around it. A stop
        // that lands between the check and this call leaves the source signalled, so the run does
        // not sleep through it.
        CFRunLoopRunInMode(mode, 1.0e10, true);
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Removed by identity, not by popping the back, so other sessions in the stack are
        // untouched.
        std::erase(mSessions, session);
    }
    CFRunLoopRemoveSource(loop, session->source, mode);
    CFRunLoopSourceInvalidate(session->source);
    CFRelease(session->source);
    CFRelease(mode);
    return session->code;
}

void NSApplication::stopModalWithCode(NSModalResponse code)
{
    CFRunLoopSourceRef source = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Searches from the innermost outwards and skips sessions that are stopped but still
        // unwinding. With A outside B, a first stop ends B, and a second one made before B has
        // returned ends A.
        for (auto it = mSessions.rbegin(); it != mSessions.rend(); ++it) {
            if (!(*it)->stopped) {
                (*it)->stopped = true;
                (*it)->code = code;
                source = (*it)->source;
                break;
            }
        }
    }
    if (source)
        CFRunLoopSourceSignal(source);
}

NSWindowPtr NSApplication::modalWindow() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (auto it = mSessions.rbegin(); it != mSessions.rend(); ++it)
        if (!(*it)->stopped)
            return (*it)->window;
    return nullptr;
}

namespace {

// Atomic, so beeps from several threads are all counted.
std::atomic<long> sBeeps{0};

} // namespace

void NSBeep()
{
    sBeeps.fetch_add(1);
}

long NSBeepCount()
{
    return sBeeps.load();
}

void NSApplication::AssertMainThread(const char* caller)
{
    if (NSThread::isMainThread())
        return;
    // Unlike an assert, this check also ends the process in builds with NDEBUG.
    fprintf(stderr, "%s called off the main thread\n", caller);
    abort();
}

void NSApplication::run()
{
    AssertMainThread("NSApplication::run");
    mRunning = true;
    // Cleared before the launch notices, so a terminate called from one of them holds and the loop
    // below is never entered.
    mTerminated = false;
    auto self = std::static_pointer_cast<NSApplication>(shared_from_this());
    const NSNotification launched(NSApplicationDidFinishLaunchingNotification, self);
    if (auto* delegate = dynamic_cast<NSApplicationDelegate*>(mDelegate.get()))
        delegate->applicationDidFinishLaunching(launched);
    NSNotificationCenter::defaultCenter().postNotification(launched);

    // A source of our own keeps the loop waiting while nothing is due;
    // terminate signals it.
    CFRunLoopSourceContext context;
    context.perform = WakeOnly;
    CFRunLoopSourceRef keepAlive = CFRunLoopSourceCreate(nullptr, 0, &context);
    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFRunLoopAddSource(loop, keepAlive, kCFRunLoopDefaultMode);
    mKeepAlive = keepAlive;
    while (!mTerminated)
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 1.0e10, true);
    // Cleared before the source is released, so terminate cannot signal a dead source.
    mKeepAlive = nullptr;
    CFRunLoopRemoveSource(loop, keepAlive, kCFRunLoopDefaultMode);
    CFRunLoopSourceInvalidate(keepAlive);
    CFRelease(keepAlive);
    mRunning = false;
}

void NSApplication::terminate(const id&)
{
    AssertMainThread("NSApplication::terminate");
    if (mTerminated)
        return;
    auto self = std::static_pointer_cast<NSApplication>(shared_from_this());
    const NSNotification terminating(NSApplicationWillTerminateNotification, self);
    if (auto* delegate = dynamic_cast<NSApplicationDelegate*>(mDelegate.get()))
        delegate->applicationWillTerminate(terminating);
    NSNotificationCenter::defaultCenter().postNotification(terminating);
    // Set after the notices, so the delegate and the observers still see isTerminated() as false.
    mTerminated = true;
    // Modal runs in progress end as aborted, so the main run can end.
    std::vector<CFRunLoopSourceRef> sources;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& session : mSessions) {
            if (!session->stopped) {
                session->stopped = true;
                session->code = NSModalResponseAbort;
                sources.push_back(session->source);
            }
        }
    }
    // Each signalled run wakes, finds its session stopped and returns NSModalResponseAbort to its
    // caller.
    for (CFRunLoopSourceRef source : sources)
        CFRunLoopSourceSignal(source);
    // Null when terminate comes during the launch notices or outside run; there is then no waiting
    // main loop to wake.
    if (mKeepAlive)
        CFRunLoopSourceSignal(mKeepAlive);
}

void NSApplication::activateIgnoringOtherApps(bool)
{
    AssertMainThread("NSApplication::activateIgnoringOtherApps");
    ++mActivations;
}

NSWindowPtr NSApplication::keyWindow() const
{
    // The window is held weakly, so a destroyed one gives null. A hidden one also gives null but
    // is not forgotten here.
    NSWindowPtr window = mKeyWindow.lock();
    return window && window->isVisible() ? window : nullptr;
}

void NSApplication::windowDidBecomeKey(const NSWindowPtr& window)
{
    mKeyWindow = window;
}

void NSApplication::windowDidLeaveScreen(const NSWindow* window)
{
    // Another window leaving the screen must not clear the key window.
    if (mKeyWindow.lock().get() == window)
        mKeyWindow.reset();
}

id NSApplication::targetForAction(const SEL& action)
{
    AssertMainThread("NSApplication::targetForAction");
    if (action.empty())
        return nullptr;
    // Nearest responder first: a window's own handler wins over the application's or the
    // delegate's for the same action.
    for (std::shared_ptr<NSResponder> responder = keyWindow(); responder; responder = responder->nextResponder())
        if (responder->respondsToSelector(action))
            return responder;
    if (respondsToSelector(action))
        return shared_from_this();
    if (mDelegate && mDelegate->respondsToSelector(action))
        return mDelegate;
    return nullptr;
}

bool NSApplication::sendAction(const SEL& action, const id& target, const id& sender)
{
    AssertMainThread("NSApplication::sendAction");
    const id receiver = target ? target : targetForAction(action);
    if (!receiver)
        return false;
    // A given target is not asked first whether it responds; performSelector's result decides.
    return receiver->performSelector(action, {sender});
}

bool NSApplication::validateMenuItem(NSMenuItem& item)
{
    const id target = targetForAction(item.action());
    if (!target)
        return false;
    if (auto* validator = dynamic_cast<NSUserInterfaceValidations*>(target.get()))
        return validator->validateUserInterfaceItem(item);
    // A target that does not validate items leaves them enabled.
    return true;
}

// Leaves the modal sessions and the keep-alive source alone, as those belong to runs still on the
// stack.
void NSApplication::ResetForTesting()
{
    mDelegate.reset();
    mKeyWindow.reset();
    mRunning = false;
    mTerminated = false;
    mActivations = 0;
    mAboutPanels = 0;
}

ObjCClass* NSApplication::Class()
{
    // The lambda runs once, so the two actions are added a single time, before anyone gets the
    // class.
    static ObjCClass* const sClass = [] {
        ObjCClass* cls = ObjCClass::Register("NSApplication", NSResponder::Class());
        cls->addMethod("terminate:", 1, [](NSObject* self, const std::vector<id>& arguments) {
            static_cast<NSApplication*>(self)->terminate(arguments.empty() ? id() : arguments.front());
        });
        cls->addMethod("orderFrontStandardAboutPanel:", 1, [](NSObject* self, const std::vector<id>&) {
            ++static_cast<NSApplication*>(self)->mAboutPanels;
        });
        return cls;
    }();
    return sClass;
}
