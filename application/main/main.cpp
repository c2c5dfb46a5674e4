// The menu-bar application: the engine's units are registered, then AppKit
// runs the delegate. On a terminal the status menu is drawn there; without
// one only the log tells what happens.

#include "application/AppDelegate.h"
#include "application/DXULogFrontEnd.h"
#include "application/DXUTerminalFrontEnd.h"
#include "engine/registration/KTAVEngineUnitRegistration.h"
#include "platform/appkit/NSApplicationMain.h"
#include "platform/appkit/NSApplicationSignalWatcher.h"
#include "platform/posix/PosixThreadExtras.h"
#include "platform/foundation/NSLog.h"
#include "platform/posix/PosixEnvironmentNumber.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <memory>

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
