#pragma once

#include "platform/appkit/NSResponder.h"
#include "platform/appkit/NSView.h"

#include <memory>
#include <string>
#include <vector>

class NSViewController;
using NSViewControllerPtr = std::shared_ptr<NSViewController>;

// A view controller: its view, made from its nib on first use (then
// viewDidLoad), and its child view controllers. The object must be held by
// a shared pointer before its view is asked for.
class NSViewController : public NSResponder {
public:
    explicit NSViewController(std::string nibName = std::string()) : mNibName(std::move(nibName)) {}

    const std::string& nibName() const { return mNibName; }
    // Loads the view when needed; null when the nib made none.
    NSViewPtr view();
    void setView(NSViewPtr view) { mView = std::move(view); }
    bool isViewLoaded() const { return mView != nullptr; }
    virtual void loadView();
    virtual void viewDidLoad() {}

    const std::vector<NSViewControllerPtr>& childViewControllers() const { return mChildren; }
    void addChildViewController(NSViewControllerPtr child);

    std::shared_ptr<NSResponder> nextResponder() const override;
    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mNibName;
    NSViewPtr mView;
    std::vector<NSViewControllerPtr> mChildren;
    std::weak_ptr<NSViewController> mParent;
};
