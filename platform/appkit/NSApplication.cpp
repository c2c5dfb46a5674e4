#include "platform/appkit/NSApplication.h"

#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/CFString.h"

const char* const NSModalPanelRunLoopMode = "NSModalPanelRunLoopMode";

struct NSApplication::Session {
    NSWindowPtr window;
    CFRunLoopSourceRef source = nullptr;
    bool stopped = false;
    NSModalResponse code = NSModalResponseAbort;
};

namespace {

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
        mSessions.push_back(session);
    }
    window->makeKeyAndOrderFront(nullptr);
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (session->stopped)
                break;
        }
        CFRunLoopRunInMode(mode, 1.0e10, true);
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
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

ObjCClass* NSApplication::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSApplication", NSResponder::Class());
    return sClass;
}
