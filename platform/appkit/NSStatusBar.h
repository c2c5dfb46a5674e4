#pragma once

#include "platform/appkit/NSStatusItem.h"

#include <functional>
#include <memory>
#include <vector>

// The system status bar: the items in it, newest last. Main thread only.
// Listeners hear of every item added, removed or changed; front ends draw
// from them.
class NSStatusBar {
public:
    static NSStatusBar& systemStatusBar();

    NSStatusItemPtr statusItemWithLength(double length);
    void removeStatusItem(const NSStatusItemPtr& item);
    const std::vector<NSStatusItemPtr>& statusItems() const { return mItems; }

    int addChangeListener(std::function<void()> listener);
    void removeChangeListener(int token);

    // Test control: forgets every item and listener.
    void ResetForTesting();

private:
    void tell();

    std::vector<NSStatusItemPtr> mItems;
    std::vector<std::pair<int, std::function<void()>>> mListeners;
    int mNextToken = 1;
};
