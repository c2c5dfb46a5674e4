/*
 * Loads a view on first request and links controllers into a responder chain. The view is cached
 * once loaded, so viewDidLoad runs only after a load that produced one. A parent owns its
 * children, and each child points back weakly to pass events up.
 */
#include "platform/appkit/NSViewController.h"

#include "platform/appkit/NSNibRegistry.h"

NSViewPtr NSViewController::view()
{
    if (!mView) {
        loadView();
        if (mView)
            viewDidLoad();
    }
    return mView;
}

void NSViewController::loadView()
{
    if (mNibName.empty())
        return;
    // An object that is not an NSView casts to null; view() then returns null and tries the load
    // again on its next call.
    mView = std::dynamic_pointer_cast<NSView>(NSNibRegistry::GetInstance().instantiate(mNibName, shared_from_this()));
}

void NSViewController::addChildViewController(NSViewControllerPtr child)
{
    if (!child)
        return;
    child->mParent = std::static_pointer_cast<NSViewController>(shared_from_this());
    mChildren.push_back(std::move(child));
}

std::shared_ptr<NSResponder> NSViewController::nextResponder() const
{
    if (std::shared_ptr<NSViewController> parent = mParent.lock())
        return parent;
    return NSResponder::nextResponder();
}

ObjCClass* NSViewController::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSViewController", NSResponder::Class());
    return sClass;
}
