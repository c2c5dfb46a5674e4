/*
 * Walks the responder chain until an object responds to the action.
 */
#include "platform/appkit/NSResponder.h"

bool NSResponder::tryToPerform(const SEL& action, const id& sender)
{
    // Needs an object owned by a shared pointer; keep holds it until the walk ends, even if the
    // action drops its last other owner.
    std::shared_ptr<NSResponder> keep = std::static_pointer_cast<NSResponder>(shared_from_this());
    for (std::shared_ptr<NSResponder> responder = keep; responder; responder = responder->nextResponder()) {
        if (responder->respondsToSelector(action))
            return responder->performSelector(action, {sender});
    }
    return false;
}

ObjCClass* NSResponder::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSResponder", nullptr);
    return sClass;
}
