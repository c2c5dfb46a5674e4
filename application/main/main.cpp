// The menu-bar application: the engine's units are registered, then AppKit
// runs the delegate. On a terminal the status menu is drawn there; without
// one only the log tells what happens.

#include "application/AppDelegate.h"
#include "application/DXULogFrontEnd.h"
#include "application/DXUTerminalFrontEnd.h"
#include "application/EngineFacade.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "platform/appkit/NSApplicationMain.h"
#include "platform/appkit/NSApplicationSignalWatcher.h"
#include "platform/posix/PosixThreadExtras.h"
#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixEnvironmentNumber.h"
#include "platform/posix/PosixInstanceLock.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Takes the lock file of the data folder, which the system drops with this
// process, even a crashed one. True when another process holds it.
bool AnotherInstanceRuns(PosixInstanceLock& lock)
{
    const std::string dataFolder = EngineFacade::Current()->GetApplicationSupportFolder(true);
    if (dataFolder.empty())
        return false;
    switch (lock.Take(dataFolder + "/instance.lock")) {
    case PosixInstanceLock::Result::Taken:
        return false;
    case PosixInstanceLock::Result::HeldElsewhere:
        NSLog("Pontaro is already running on the data folder %s; this one ends", dataFolder.c_str());
        return true;
    case PosixInstanceLock::Result::Failed:
        NSLog("The lock file of the data folder %s cannot be taken: %s; a second instance would not be told",
              dataFolder.c_str(), strerror(lock.Error()));
        return false;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread is made: SIGINT, SIGTERM and SIGHUP reach only the
    // application's watcher, which turns them into "terminate:".
    NSApplicationSignalWatcher::BlockTerminationSignals();
    // A closed standard error or output (pontaro 2>&1 | head) ends no
    // program: a write to it fails, and what it said is dropped.
    signal(SIGPIPE, SIG_IGN);
    // Blocks of a megabyte and more go to the system and back on their own:
    // what the engine reuses of them its pools and stores keep, while the
    // allocator, left to raise this bound itself, kept every freed
    // picture-sized block resident in its arenas.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // The threads that carry the stream keep their deadlines on a busy host
    // where the system grants real-time scheduling.
    PosixAllowRealTimeThreads(true);
    // Settings in the environment that do not parse are told in the log.
    PosixSetEnvironmentReporter([](const std::string& message) { NSLog("%s", message.c_str()); });
    // One instance a data folder, as the platform launches an application
    // only once: a second one says so and ends before it reads or writes
    // anything there.
    PosixInstanceLock instance;
    if (AnotherInstanceRuns(instance))
        return 0;
    KTAVRegisterEngineUnits();
    std::shared_ptr<DXUTerminalFrontEnd> terminal;
    DXULogFrontEnd log;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        terminal = std::make_shared<DXUTerminalFrontEnd>(STDIN_FILENO, STDOUT_FILENO);
        terminal->Start();
    } else {
        log.Start();
    }
    NSMainNib nib;
    nib.initializeDelegateClass = [] { AppDelegate::initialize(); };
    nib.makeDelegate = [] { return std::make_shared<AppDelegate>(); };
    const int result = NSApplicationMain(argc, argv, nib);
    if (terminal)
        terminal->Stop();
    log.Stop();
    return result;
}
