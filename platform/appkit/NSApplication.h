#pragma once

#include "platform/appkit/NSResponder.h"
#include "platform/appkit/NSWindow.h"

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

class NSApplication;
using NSApplicationPtr = std::shared_ptr<NSApplication>;

// The application object: its modal runs. A modal run shows the window and
// runs the calling thread's run loop, nested, in the modal mode until a stop
// ends it; runs nest, and a stop ends the innermost.
class NSApplication : public NSResponder {
public:
    static NSApplicationPtr sharedApplication();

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
};
