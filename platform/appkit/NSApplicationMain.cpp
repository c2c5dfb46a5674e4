/*
 * Brackets the application's whole run with signal watching. Both nib functions are optional and
 * are skipped when empty.
 */
#include "platform/appkit/NSApplicationMain.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSApplicationSignalWatcher.h"

int NSApplicationMain(int, char**, const NSMainNib& nib)
{
    NSApplication::AssertMainThread("NSApplicationMain");
    // Before any engine thread exists, so that every thread inherits the mask.
    NSApplicationSignalWatcher signals;
    signals.Start();
    if (nib.initializeDelegateClass)
        nib.initializeDelegateClass();
    const NSApplicationPtr application = NSApplication::sharedApplication();
    if (nib.makeDelegate)
        application->setDelegate(nib.makeDelegate());
    application->run();
    // Stopped only after run returns, so signals during termination still reach the watcher.
    signals.Stop();
    return 0;
}
