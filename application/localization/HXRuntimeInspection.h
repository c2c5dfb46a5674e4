#pragma once

#include "platform/objc/NSObject.h"
#include "platform/objc/ObjCClass.h"

#include <string>
#include <vector>

// Inspection of the runtime's classes: own method lists, selector tests and
// the exchange of method implementations.
class HXRuntimeInspection {
public:
    // The names of the class's own instance methods (categories of the class
    // included, inherited ones not), in the runtime's order.
    static std::vector<std::string> arrayFromMethodList(const ObjCClass* cls);
    static std::vector<std::string> arrayFromMethodList(const NSObject& object);
    // Whether the selector is in the class's own list.
    static bool implementsSelector(const ObjCClass* cls, const SEL& selector);
    // Whether the class or a superclass has a class method for it.
    static bool implementsClassSelector(const ObjCClass* cls, const SEL& selector);
    // Exchanges the implementations of the instance methods found for a and
    // b, in the classes that define them.
    static void swizzleSelector(const ObjCClass* cls, const SEL& a, const SEL& b);
};
