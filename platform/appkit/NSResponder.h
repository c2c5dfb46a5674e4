#pragma once

#include "platform/objc/NSObject.h"

#include <memory>

// An object in the responder chain. An action with no target travels from
// the first responder along nextResponder until one takes it.
class NSResponder : public NSObject {
public:
    // Views answer their superview (the content view its window), windows
    // their controller; others what was set.
    virtual std::shared_ptr<NSResponder> nextResponder() const { return mNextResponder.lock(); }
    void setNextResponder(const std::shared_ptr<NSResponder>& responder) { mNextResponder = responder; }

    // Sends the action with the sender to the first responder from this one
    // on that takes it; false when none does.
    bool tryToPerform(const SEL& action, const id& sender);

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::weak_ptr<NSResponder> mNextResponder;
};

using NSResponderPtr = std::shared_ptr<NSResponder>;
