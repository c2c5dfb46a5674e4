/*
 * Shows the status item's menu, alerts, the preferences form and recent log lines as text on a
 * terminal, and turns key presses into the matching actions. A reader thread waits for input and
 * posts each key to the main queue, where it goes to the open alert, the form or the menu, in that
 * order of precedence. Menu changes, log lines, handled keys and a 1-second timer each lead to a
 * redraw of the whole screen. Start hooks into the application's shared services and Stop undoes
 * this; the log lines, which arrive on any thread, have their own mutex.
 */
#include "application/DXUTerminalFrontEnd.h"

#include "application/DXUMenuSnapshot.h"
#include "application/DXUTerminalPreferencesForm.h"
#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/dispatch/Dispatch.h"
#include "platform/foundation/NSLogOutput.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/posix/PosixTerminationSignals.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr size_t kLogLinesShown = 8;
constexpr char kEscape = 0x1b;

// A write may take only part of the text: if 60 of 100 bytes go out, the next round sends the
// other 40. A failed write drops the rest, and the next redraw sends a whole screen again.
void WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0)
            return;
        done += static_cast<size_t>(written);
    }
}

} // namespace

DXUTerminalFrontEnd::DXUTerminalFrontEnd(int inputFD, int outputFD) : mInputFD(inputFD), mOutputFD(outputFD) {}

DXUTerminalFrontEnd::~DXUTerminalFrontEnd()
{
    Stop();
}

void DXUTerminalFrontEnd::Start()
{
    NSApplication::AssertMainThread("DXUTerminalFrontEnd::Start");
    if (mStarted)
        return;
    mStarted = true;
    // Requires a shared_ptr to own this object already; otherwise the weak pointer is empty and
    // every callback below would do nothing. Held weakly, the callbacks do not keep the front end
    // alive.
    const std::weak_ptr<DXUTerminalFrontEnd> weak = weak_from_this();
    mStatusBarToken = NSStatusBar::systemStatusBar().addChangeListener([weak] {
        if (auto self = weak.lock())
            self->Redraw();
    });
    // If the front end is gone, the alert is answered with its last button: with three buttons
    // that is the first button's code plus 2. The former presenter is kept for Stop to put back.
    mFormerPresenter = NSAlert::setPresenter([weak](NSAlert& alert) {
        auto self = weak.lock();
        return self ? self->PresentAlert(alert) : NSAlertFirstButtonReturn + NSModalResponse(alert.buttons().size()) - 1;
    });
    NSWorkspace::sharedWorkspace().setOpenListener([weak](const std::string& url, bool launched) {
        if (auto self = weak.lock())
            self->AddLogLine(launched ? "Opening " + url : "Open this address in a browser: " + url);
    });
    // Log lines come from any thread; they are drawn on the main queue.
    NSLogOutput::SetCapture([weak](const std::string& message) {
        if (auto self = weak.lock())
            self->AddLogLine(message);
    });
    // Shows within about a second whatever changed without a listener being told.
    mRedrawTimer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weak](NSTimer&) {
        if (auto self = weak.lock())
            self->Redraw();
    });

    // Piped input is left as it is. On a terminal, line editing and echo go off, so a key arrives
    // without Enter and is not printed; signal keys such as Ctrl-C keep working because ISIG is
    // untouched.
    if (isatty(mInputFD) && tcgetattr(mInputFD, &mSavedTerminal) == 0) {
        termios raw = mSavedTerminal;
        raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        mTerminalChanged = tcsetattr(mInputFD, TCSANOW, &raw) == 0;
    }
    // Gives Stop a way to wake the reader from its endless poll. Without it no reader is started,
    // since joining one could block for good.
    mWakeFD = eventfd(0, EFD_CLOEXEC);
    if (mWakeFD >= 0)
        mReader = std::thread([this] { ReadKeys(); });
    Redraw();
}

void DXUTerminalFrontEnd::Stop()
{
    if (!mStarted)
        return;
    // Cleared first, so a redraw still waiting on the main queue writes nothing to the restored
    // terminal.
    mStarted = false;
    if (mReader.joinable()) {
        // An eventfd takes writes of eight bytes, hence the 64-bit value.
        const uint64_t one = 1;
        if (write(mWakeFD, &one, sizeof(one)) < 0) {
            // The reader also ends at the end of its input.
        }
        mReader.join();
    }
    // Closed only after the join, because the reader polls this descriptor until it ends.
    if (mWakeFD >= 0)
        close(mWakeFD);
    mWakeFD = -1;
    if (mTerminalChanged)
        tcsetattr(mInputFD, TCSANOW, &mSavedTerminal);
    mTerminalChanged = false;
    NSStatusBar::systemStatusBar().removeChangeListener(mStatusBarToken);
    NSAlert::setPresenter(std::move(mFormerPresenter));
    NSWorkspace::sharedWorkspace().setOpenListener(nullptr);
    NSLogOutput::SetCapture(nullptr);
    if (mRedrawTimer)
        mRedrawTimer->invalidate();
    mRedrawTimer.reset();
}

// Runs on the reader thread and touches no interface state itself. It ends on the wake event, at
// end of input or on a read error; an interrupted poll just starts over.
void DXUTerminalFrontEnd::ReadKeys()
{
    // Termination signals belong to the application's watcher.
    PosixBlockTerminationSignals();
    for (;;) {
        pollfd fds[2] = {{mInputFD, POLLIN, 0}, {mWakeFD, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // Tested before the input, so keys still waiting cannot delay Stop.
        if (fds[1].revents != 0)
            return;
        if (fds[0].revents == 0)
            continue;
        // A cursor key such as Esc [ A normally arrives in one read, giving a count of 3, and that
        // whole read is skipped. Esc alone gives 1 and is passed on.
        char buffer[16];
        const ssize_t count = read(mInputFD, buffer, sizeof(buffer));
        if (count <= 0)
            return;
        // A lone Esc closes; an escape sequence (a cursor key) is passed over.
        if (buffer[0] == kEscape && count > 1)
            continue;
        const std::weak_ptr<DXUTerminalFrontEnd> weak = weak_from_this();
        for (ssize_t i = 0; i < count; ++i) {
            const char key = buffer[i];
            // The main queue is serial, so keys are handled in the order typed, even several from
            // one read.
            dispatch_async(dispatch_get_main_queue(), [weak, key] {
                if (auto self = weak.lock())
                    self->HandleKey(key);
            });
        }
    }
}

void DXUTerminalFrontEnd::AddLogLine(const std::string& line)
{
    {
        // Held only for the list, not for the dispatch. With eight lines present, a ninth pushes
        // out the oldest.
        std::lock_guard<std::mutex> lock(mLogMutex);
        mLogLines.push_back(line);
        while (mLogLines.size() > kLogLinesShown)
            mLogLines.pop_front();
    }
    const std::weak_ptr<DXUTerminalFrontEnd> weak = weak_from_this();
    dispatch_async(dispatch_get_main_queue(), [weak] {
        if (auto self = weak.lock())
            self->Redraw();
    });
}

void DXUTerminalFrontEnd::HandleKey(char key)
{
    NSApplication::AssertMainThread("DXUTerminalFrontEnd::HandleKey");
    const NSApplicationPtr application = NSApplication::sharedApplication();
    // An open alert takes every key, so neither Esc nor a menu key reaches anything behind it.
    if (mAlert != nullptr) {
        if (key == 's' && mAlert->showsSuppressionButton()) {
            mAlert->setSuppressionButtonState(mAlert->suppressionButtonState() == NSControlStateValueOn
                                                  ? NSControlStateValueOff
                                                  : NSControlStateValueOn);
        } else if (key >= '1' && key <= '9' && size_t(key - '1') < mAlert->buttons().size()) {
            // Ends the modal run that PresentAlert is waiting in: key 2 returns the first button's
            // code plus 1. Digits beyond the last button are ignored.
            application->stopModalWithCode(NSAlertFirstButtonReturn + (key - '1'));
        }
        Redraw();
        return;
    }
    if (key == kEscape) {
        if (NSWindowPtr window = application->keyWindow()) {
            window->close();
            // Back at the menu, the application is the active one again.
            NSNotificationCenter::defaultCenter().postNotificationName(NSApplicationDidBecomeActiveNotification,
                                                                       application);
        }
    } else if (NSViewPtr form = formView()) {
        // An open form gets the key before the menu does, so p typed there does not reopen the
        // preferences.
        DXUTerminalPreferencesForm(form).handleKey(key, form);
    } else if (key == 'p') {
        application->sendAction("showPreferences:", nullptr, nullptr);
    } else {
        // Taken at the key press, so the enabled state is the current one and not that of the last
        // drawing.
        const DXUMenuSnapshot snapshot = DXUMenuSnapshot::Take();
        for (const DXUMenuSnapshot::Entry& entry : snapshot.entries)
            if (entry.key == std::string(1, key) && entry.enabled)
                application->sendAction(entry.item->action(), nullptr, entry.item);
    }
    Redraw();
}

// Blocks its caller until a button is chosen, while keys and redraws go on inside the modal run.
// The alert belongs to the caller, so the plain pointer to it is valid only during this call and
// is cleared before returning.
NSModalResponse DXUTerminalFrontEnd::PresentAlert(NSAlert& alert)
{
    // The alert's run is a modal run of the main loop; keys end it.
    mAlert = &alert;
    // Nothing is drawn from this window; it exists because a modal run needs one.
    mAlertWindow = std::make_shared<NSWindow>();
    Redraw();
    const NSModalResponse answer = NSApplication::sharedApplication()->runModalForWindow(mAlertWindow);
    mAlertWindow->orderOut(nullptr);
    mAlertWindow.reset();
    mAlert = nullptr;
    Redraw();
    return answer;
}

// Empty while an alert is up, so Render then shows the menu with the alert below it, even if a
// form is open. A window without subviews does not count as a form.
NSViewPtr DXUTerminalFrontEnd::formView() const
{
    if (mAlert != nullptr)
        return nullptr;
    const NSWindowPtr window = NSApplication::sharedApplication()->keyWindow();
    const NSViewPtr content = window && window->isVisible() ? window->contentView() : nullptr;
    return content && !content->subviews().empty() ? content : nullptr;
}

std::string DXUTerminalFrontEnd::Render()
{
    const DXUMenuSnapshot snapshot = DXUMenuSnapshot::Take();
    // Moves the cursor home and clears the screen, so each drawing replaces the one before.
    std::string screen = "\x1b[H\x1b[2J";
    screen += "Pontaro " + (snapshot.icon.empty() ? std::string("[○]") : snapshot.icon) + "\r\n\r\n";
    if (const NSViewPtr form = formView()) {
        const NSWindowPtr window = NSApplication::sharedApplication()->keyWindow();
        screen += "── " + window->title() + " ──  (Esc closes)\r\n";
        const DXUTerminalPreferencesForm drawn(form);
        for (const std::string& line : drawn.lines())
            screen += line + "\r\n";
        return screen;
    }
    for (const DXUMenuSnapshot::Entry& entry : snapshot.entries) {
        if (entry.separator) {
            screen += "    ──────────\r\n";
            continue;
        }
        std::string line = " " + entry.key + "  " + entry.title + (entry.checked ? "  ✓" : "");
        // Disabled entries are drawn dim, with the style reset straight after so that it does not
        // spill into the next line.
        screen += entry.enabled ? line : "\x1b[2m" + line + "\x1b[0m";
        screen += "\r\n";
    }
    if (mAlert != nullptr) {
        screen += "\r\n┌─ " + mAlert->messageText() + "\r\n";
        if (!mAlert->informativeText().empty())
            screen += "│ " + mAlert->informativeText() + "\r\n";
        // Numbered from 1 to match HandleKey, which turns key 1 back into index 0.
        for (size_t i = 0; i < mAlert->buttons().size(); ++i)
            screen += "│ " + std::to_string(i + 1) + "  " + mAlert->buttons()[i] + "\r\n";
        if (mAlert->showsSuppressionButton())
            screen += std::string("│ s  [") + (mAlert->suppressionButtonState() == NSControlStateValueOn ? "x" : " ") +
                      "] Do not show this message again\r\n";
        screen += "└─\r\n";
    }
    screen += "\r\n";
    // Taken only after the calls into the menu and the alert. If one of those logs on this thread,
    // AddLogLine can still lock the mutex, which must not be locked twice by one thread.
    std::lock_guard<std::mutex> lock(mLogMutex);
    for (const std::string& line : mLogLines)
        screen += line + "\r\n";
    return screen;
}

void DXUTerminalFrontEnd::Redraw()
{
    if (mStarted)
        WriteAll(mOutputFD, Render());
}
