#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// The shared workspace: applications by bundle identifier, the running
// ones, and opening web addresses. An application is known by the desktop
// entries and the executable name its identifier maps to: its path is the
// first such desktop entry under $XDG_DATA_HOME/applications and the
// $XDG_DATA_DIRS applications folders, else the executable found on PATH.
// It runs when a process of the process table has that executable name
// (its "comm" or the base name of its "exe").
class NSWorkspace {
public:
    struct Application {
        std::vector<std::string> desktopEntries;
        std::string executable;
    };
    // What an opened address did: the address and whether a browser was
    // started for it (false without a display: the address is only shown).
    using OpenListener = std::function<void(const std::string& url, bool launched)>;
    // Starts a program with an argument vector (never a shell); false when
    // it could not be started.
    using Spawner = std::function<bool(const std::vector<std::string>& arguments)>;

    static NSWorkspace& sharedWorkspace();

    // Replaces the entry of one identifier.
    void registerApplication(const std::string& bundleIdentifier, Application application);
    // The application's path; empty when the system knows no such application.
    std::string URLForApplicationWithBundleIdentifier(const std::string& bundleIdentifier) const;
    // The process ids of its running instances.
    std::vector<pid_t> runningApplicationsWithBundleIdentifier(const std::string& bundleIdentifier) const;

    // Opens an http or https address in the default browser through
    // "xdg-open" when a display exists, and tells the listener either way.
    // Any other address is refused (false) and nothing runs.
    bool openURL(const std::string& url);
    // Starts the application at a path this workspace answered: a desktop
    // entry through "gio launch", an executable directly; always with an
    // argument vector. False when the path is empty or nothing started.
    bool launchApplication(const std::string& path);
    void setOpenListener(OpenListener listener) { mOpenListener = std::move(listener); }

    // Test controls (through testing/NSWorkspaceTesting.h).
    void setProcessTableRoot(std::string root) { mProcRoot = std::move(root); }
    void setSpawner(Spawner spawner) { mSpawner = std::move(spawner); }
    void ResetForTesting();

private:
    NSWorkspace();

    std::map<std::string, Application> mApplications;
    std::string mProcRoot = "/proc";
    Spawner mSpawner;
    OpenListener mOpenListener;
};
