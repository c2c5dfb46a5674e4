#pragma once

#include "platform/objc/ObjCTypes.h"

#include <string>

// One method of a class: its selector, the number of arguments it takes and
// its implementation, which a method exchange swaps.
struct ObjCMethod {
    SEL selector;
    int argumentCount = 0;
    IMP implementation;
};
