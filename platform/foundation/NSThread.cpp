#include "platform/foundation/NSThread.h"

#include <sys/syscall.h>
#include <unistd.h>

std::shared_ptr<NSThread> NSThread::currentThread()
{
    thread_local std::shared_ptr<NSThread> tCurrent(new NSThread(isMainThread()));
    return tCurrent;
}

bool NSThread::isMainThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

ObjCClass* NSThread::objcClass() const
{
    static ObjCClass* const sClass = ObjCClass::Register("NSThread", nullptr);
    return sClass;
}
