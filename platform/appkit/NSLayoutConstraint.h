#pragma once

#include "platform/appkit/NSView.h"
#include "platform/objc/NSObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class NSLayoutConstraint;
using NSLayoutConstraintPtr = std::shared_ptr<NSLayoutConstraint>;

// A layout constraint, recorded only: the visual format it came from (or a
// plain description), the views it names (held weakly: a view keeps its
// constraints) and whether it is active. Nothing lays views out.
class NSLayoutConstraint : public NSObject {
public:
    explicit NSLayoutConstraint(std::string format, const std::vector<NSViewPtr>& views = {})
        : mFormat(std::move(format)), mViews(views.begin(), views.end())
    {
    }

    // One constraint per visual format; the views of the dictionary that the
    // format names are kept with it. Options and metrics are not used.
    static std::vector<NSLayoutConstraintPtr> constraintsWithVisualFormat(
        const std::string& format, const std::map<std::string, NSViewPtr>& views);

    const std::string& format() const { return mFormat; }
    // The named views that are still alive.
    std::vector<NSViewPtr> views() const;
    bool isActive() const { return mActive; }
    void setActive(bool active) { mActive = active; }

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mFormat;
    std::vector<std::weak_ptr<NSView>> mViews;
    bool mActive = true;
};
