/*
 * Writes to the log what a user would otherwise see on screen. Start hooks into the status bar,
 * the alert presenter and the workspace; Stop unhooks them and puts the former presenter back.
 * Each status bar change takes a new menu snapshot and logs only what differs from the last one
 * kept.
 */
#include "application/DXULogFrontEnd.h"

#include "application/DXUMenuSnapshot.h"
#include "platform/appkit/NSStatusBar.h"
#include "platform/appkit/NSWorkspace.h"
#include "platform/foundation/NSLog.h"

void DXULogFrontEnd::Start()
{
    NSApplication::AssertMainThread("DXULogFrontEnd::Start");
    if (mStarted)
        return;
    mStarted = true;
    mStatusBarToken = NSStatusBar::systemStatusBar().addChangeListener([this] { StatusChanged(); });
    mFormerPresenter = NSAlert::setPresenter([](NSAlert& alert) {
        // With three buttons the answer is NSAlertFirstButtonReturn + 2, the code of the last.
        const NSModalResponse last = NSAlertFirstButtonReturn + NSModalResponse(alert.buttons().size()) - 1;
        NSLog("alert: %s (answered \"%s\")", alert.messageText().c_str(),
              alert.buttons().empty() ? "" : alert.buttons().back().c_str());
        return last;
    });
    NSWorkspace::sharedWorkspace().setOpenListener([](const std::string& url, bool launched) {
        if (launched)
            NSLog("opening %s", url.c_str());
        else
            NSLog("open this address in a browser: %s", url.c_str());
    });
}

void DXULogFrontEnd::Stop()
{
    // The destructor calls Stop too; without this check it would replace a presenter that was
    // never taken over.
    if (!mStarted)
        return;
    mStarted = false;
    NSStatusBar::systemStatusBar().removeChangeListener(mStatusBarToken);
    NSAlert::setPresenter(std::move(mFormerPresenter));
    NSWorkspace::sharedWorkspace().setOpenListener(nullptr);
}

void DXULogFrontEnd::StatusChanged()
{
    const DXUMenuSnapshot snapshot = DXUMenuSnapshot::Take();
    if (!snapshot.hasStatusItem) {
        if (!mIcon.empty())
            NSLog("status item removed");
        // Forgetting the icon and the lines makes a status item that comes back get logged in
        // full.
        mIcon.clear();
        mMenuLines.clear();
        return;
    }
    if (snapshot.icon != mIcon)
        NSLog("status item: Pontaro %s", snapshot.icon.c_str());
    mIcon = snapshot.icon;
    std::vector<std::string> lines = snapshot.plainLines();
    if (lines == mMenuLines)
        return;
    mMenuLines = std::move(lines);
    std::string text;
    for (const std::string& line : mMenuLines)
        text += (text.empty() ? "" : " | ") + line;
    NSLog("menu: %s", text.c_str());
}
