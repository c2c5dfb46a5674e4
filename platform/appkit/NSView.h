#pragma once

#include "platform/appkit/NSResponder.h"

#include <memory>
#include <string>
#include <vector>

class NSWindow;
class NSLayoutConstraint;
class NSView;
using NSViewPtr = std::shared_ptr<NSView>;

// A view: a tooltip, subviews in order, the superview and the window that
// shows it (both held weakly), and whether it is hidden.
class NSView : public NSResponder {
public:
    const std::string& toolTip() const { return mToolTip; }
    void setToolTip(std::string toolTip) { mToolTip = std::move(toolTip); }
    bool isHidden() const { return mHidden; }
    void setHidden(bool hidden) { mHidden = hidden; }

    const std::vector<NSViewPtr>& subviews() const { return mSubviews; }
    // Moves the view from its former superview; it joins this view's window.
    void addSubview(const NSViewPtr& view);
    void removeFromSuperview();
    // The constraints the view holds, in the order added (recorded only).
    const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints() const { return mConstraints; }
    void addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    void removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints);
    std::shared_ptr<NSView> superview() const { return mSuperview.lock(); }
    std::shared_ptr<NSWindow> window() const { return mWindow.lock(); }

    std::shared_ptr<NSResponder> nextResponder() const override;
    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

    // The window of the view and its subviews; called by the window for
    // its content view.
    void setWindowOfTree(const std::shared_ptr<NSWindow>& window);

private:
    std::string mToolTip;
    bool mHidden = false;
    std::vector<NSViewPtr> mSubviews;
    std::vector<std::shared_ptr<NSLayoutConstraint>> mConstraints;
    std::weak_ptr<NSView> mSuperview;
    std::weak_ptr<NSWindow> mWindow;
};
