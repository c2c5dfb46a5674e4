#pragma once

#include "platform/appkit/NSAlert.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSTimer.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <termios.h>
#include <thread>

// The status menu on a terminal: "Pontaro [○]" ("[●]" while capturing) over
// the validated menu with numbered items, check marks and dimmed disabled
// items, and the latest log lines below. A number chooses an item, "p" opens
// the preferences, drawn as a form from their view tree; Esc
// closes the key window. Alerts are drawn as boxes with numbered buttons,
// "s" ticks their suppression box. Redrawn on every change of the status
// item and once a second. Keys are read on a thread of its own and handled
// on the main queue.
class DXUTerminalFrontEnd : public std::enable_shared_from_this<DXUTerminalFrontEnd> {
public:
    DXUTerminalFrontEnd(int inputFD, int outputFD);
    ~DXUTerminalFrontEnd();
    DXUTerminalFrontEnd(const DXUTerminalFrontEnd&) = delete;
    DXUTerminalFrontEnd& operator=(const DXUTerminalFrontEnd&) = delete;

    // Main thread: takes over the status bar's changes, alerts, opened
    // addresses and the log, and starts reading keys.
    void Start();
    // Gives all of it back and restores the terminal.
    void Stop();

    // Main thread.
    void HandleKey(char key);
    // The screen as drawn next.
    std::string Render();

private:
    // The key window's content while a form (the preferences) is shown.
    NSViewPtr formView() const;
    void Redraw();
    void AddLogLine(const std::string& line);
    NSModalResponse PresentAlert(NSAlert& alert);
    void ReadKeys();

    const int mInputFD;
    const int mOutputFD;
    bool mStarted = false;
    int mStatusBarToken = 0;
    std::shared_ptr<NSTimer> mRedrawTimer;
    NSAlert::Presenter mFormerPresenter;

    std::mutex mLogMutex;
    std::deque<std::string> mLogLines;

    // The alert being shown and its stand-in window.
    NSAlert* mAlert = nullptr;
    NSWindowPtr mAlertWindow;

    bool mTerminalChanged = false;
    termios mSavedTerminal {};
    int mWakeFD = -1;
    std::thread mReader;
};
