#pragma once

#include "platform/objc/NSObject.h"

#include <memory>

// The object of a thread. Each thread's object is made on first use and held
// only by that thread, so it ends with its thread and weak references to it
// then read as none.
class NSThread : public NSObject {
public:
    static std::shared_ptr<NSThread> currentThread();
    static bool isMainThread();
    bool isMain() const { return mMain; }

    ObjCClass* objcClass() const override;

private:
    explicit NSThread(bool main) : mMain(main) {}
    const bool mMain;
};
