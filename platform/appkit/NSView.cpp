/*
 * Keeps the two directions of the view tree in step. A parent owns its subviews through shared
 * pointers, while the links up to the superview and window are weak and keep nothing alive. Adding
 * or removing a view changes the parent's list, the link back and the window of the whole subtree
 * together. The responder chain climbs the same links: superview first, then the window, then the
 * base class.
 */
#include "platform/appkit/NSView.h"

#include "platform/appkit/NSLayoutConstraint.h"
#include "platform/appkit/NSWindow.h"

#include <algorithm>

void NSView::addSubview(const NSViewPtr& view)
{
    if (!view || view.get() == this)
        return;
    // Leaving the old parent first keeps the view in one list only; adding a view that is already
    // here moves it to the end.
    view->removeFromSuperview();
    mSubviews.push_back(view);
    view->mSuperview = std::static_pointer_cast<NSView>(shared_from_this());
    view->setWindowOfTree(window());
}

void NSView::removeFromSuperview()
{
    std::shared_ptr<NSView> parent = superview();
    // A view without a superview stops here with its window link untouched, and that includes a
    // window's content view.
    if (!parent)
        return;
    // The view may lose its last owner in the erase.
    std::shared_ptr<NSView> keep = std::static_pointer_cast<NSView>(shared_from_this());
    auto& siblings = parent->mSubviews;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    mSuperview.reset();
    setWindowOfTree(nullptr);
}

void NSView::setWindowOfTree(const std::shared_ptr<NSWindow>& window)
{
    mWindow = window;
    for (const NSViewPtr& view : mSubviews)
        view->setWindowOfTree(window);
}

std::shared_ptr<NSResponder> NSView::nextResponder() const
{
    if (std::shared_ptr<NSView> parent = superview())
        return parent;
    std::shared_ptr<NSWindow> shownIn = window();
    if (shownIn && shownIn->contentView().get() == this)
        return shownIn;
    return NSResponder::nextResponder();
}

ObjCClass* NSView::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSView", NSResponder::Class());
    return sClass;
}

void NSView::addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    mConstraints.insert(mConstraints.end(), constraints.begin(), constraints.end());
}

void NSView::removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    // Matches by pointer, so each held entry for a listed constraint goes, duplicates included,
    // while an equal but separate object stays.
    std::erase_if(mConstraints, [&](const std::shared_ptr<NSLayoutConstraint>& held) {
        return std::find(constraints.begin(), constraints.end(), held) != constraints.end();
    });
}
