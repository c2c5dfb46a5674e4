#pragma once

#include "platform/appkit/NSApplicationDelegate.h"
#include "platform/appkit/NSResponder.h"
#include "platform/appkit/NSWindow.h"
#include "platform/corefoundation/CFRunLoop.h"
#include "platform/foundation/NSNotification.h"

#include <memory>
#include <mutex>
#include <vector>

using NSModalResponse = long;
inline constexpr NSModalResponse NSModalResponseStop = -1000;
inline constexpr NSModalResponse NSModalResponseAbort = -1001;
inline constexpr NSModalResponse NSModalResponseContinue = -1002;

// The run-loop mode of modal runs; work added in the common modes (the main
// queue, for one) runs in it too.
extern const char* const NSModalPanelRunLoopMode;

extern const NSNotificationName NSApplicationDidFinishLaunchingNotification;
extern const NSNotificationName NSApplicationWillTerminateNotification;
extern const NSNotificationName NSApplicationDidBecomeActiveNotification;

class NSMenuItem;
class NSApplication;
using NSApplicationPtr = std::shared_ptr<NSApplication>;

// The system beep; counted, so tests can see it.
void NSBeep();
long NSBeepCount();

// The application object: its delegate, its main run, termination, the key
// window, nil-target actions and their validation, and modal runs. All of it
// belongs to the main thread (checked: a call from another thread aborts).
//
// Its modal runs: A modal run shows the window and
// runs the calling thread's run loop, nested, in the modal mode until a stop
// ends it; runs nest, and a stop ends the innermost.
class NSApplication : public NSResponder {
public:
    static NSApplicationPtr sharedApplication();
    // Aborts with a message naming caller when not on the main thread.
    static void AssertMainThread(const char* caller);

    // The delegate, held strongly (as the main nib holds it); told of the
    // launch and termination when it is an NSApplicationDelegate.
    id delegate() const { return mDelegate; }
    void setDelegate(id delegate) { mDelegate = std::move(delegate); }

    // Tells the delegate and the notification centre that launching has
    // finished, then runs the main run loop until terminate.
    void run();
    bool isRunning() const { return mRunning; }
    // Tells the delegate and the centre that the application will
    // terminate, aborts the modal runs in progress and ends run (the process
    // then exits with 0). Also the application's "terminate:" action.
    void terminate(const id& sender);
    bool isTerminated() const { return mTerminated; }

    void activateIgnoringOtherApps(bool flag);
    long activationCount() const { return mActivations; }
    // How often the standard about panel ("orderFrontStandardAboutPanel:") was shown.
    long aboutPanelCount() const { return mAboutPanels; }

    // The window a makeKeyAndOrderFront made key, while it is on screen.
    NSWindowPtr keyWindow() const;
    void windowDidBecomeKey(const NSWindowPtr& window);
    void windowDidLeaveScreen(const NSWindow* window);

    // Who takes an action sent with no target: the key window and its
    // responders, then the application, then the delegate; null for none.
    id targetForAction(const SEL& action);
    // Sends the action to the target, or along that chain when the target
    // is null; false when nobody took it.
    bool sendAction(const SEL& action, const id& target, const id& sender);
    // Whether the item is enabled, asked of the target its action reaches
    // (which may set its check mark). An item without action is disabled.
    bool validateMenuItem(NSMenuItem& item);

    // Test control: forgets the delegate, the key window and the run state.
    void ResetForTesting();

    // The stop's code; NSModalResponseAbort at once for a null window.
    NSModalResponse runModalForWindow(const NSWindowPtr& window);
    // Ignored when no modal run is in progress.
    void stopModalWithCode(NSModalResponse code);
    void stopModal() { stopModalWithCode(NSModalResponseStop); }
    void abortModal() { stopModalWithCode(NSModalResponseAbort); }
    // The window of the innermost modal run; null when none runs.
    NSWindowPtr modalWindow() const;

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    struct Session;

    mutable std::mutex mMutex;
    std::vector<std::shared_ptr<Session>> mSessions;
    id mDelegate;
    std::weak_ptr<NSWindow> mKeyWindow;
    bool mRunning = false;
    bool mTerminated = false;
    CFRunLoopSourceRef mKeepAlive = nullptr;
    long mActivations = 0;
    long mAboutPanels = 0;
};
