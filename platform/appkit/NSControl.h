#pragma once

#include "platform/appkit/NSView.h"

#include <memory>

// A control: enabled or not, and the action it sends with itself as sender
// to its target, or, with no target, along the responder chain.
class NSControl : public NSView {
public:
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    const SEL& action() const { return mAction; }
    void setAction(SEL action) { mAction = std::move(action); }
    id target() const { return mTarget.lock(); }
    void setTarget(const id& target) { mTarget = target; }

    // False when the control is disabled, has no action or nothing took it.
    bool sendAction();

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    bool mEnabled = true;
    SEL mAction;
    std::weak_ptr<NSObject> mTarget;
};
