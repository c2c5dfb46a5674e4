#pragma once

#include "platform/objc/ObjCTypes.h"

#include <functional>

// What the main nib gives the application: the delegate class's initialiser
// (run once, before the delegate is made) and the delegate's maker.
struct NSMainNib {
    std::function<void()> initializeDelegateClass;
    std::function<id()> makeDelegate;
};

// On the main thread: watches SIGINT, SIGTERM and SIGHUP (they become
// "terminate:"), runs the nib's class initialiser, makes the one delegate,
// then runs the application until it terminates. Answers 0.
int NSApplicationMain(int argc, char** argv, const NSMainNib& nib);
