/*
 * Keeps the status items and calls the listeners after an item is added, removed or changed. An
 * item reports its own changes through a callback made here, which is cut when the item leaves the
 * bar.
 */
#include "platform/appkit/NSStatusBar.h"

#include "platform/appkit/NSApplication.h"

NSStatusBar& NSStatusBar::systemStatusBar()
{
    static NSStatusBar sBar;
    return sBar;
}

NSStatusItemPtr NSStatusBar::statusItemWithLength(double length)
{
    NSApplication::AssertMainThread("NSStatusBar");
    auto item = std::make_shared<NSStatusItem>(length, [this] { tell(); });
    mItems.push_back(item);
    tell();
    return item;
}

void NSStatusBar::removeStatusItem(const NSStatusItemPtr& item)
{
    NSApplication::AssertMainThread("NSStatusBar");
    if (!item)
        return;
    item->mChanged = nullptr;
    std::erase(mItems, item);
    tell();
}

int NSStatusBar::addChangeListener(std::function<void()> listener)
{
    mListeners.emplace_back(mNextToken, std::move(listener));
    // Tokens count up from 1 and are not reset with the list, so an old one cannot remove a newer
    // listener.
    return mNextToken++;
}

void NSStatusBar::removeChangeListener(int token)
{
    std::erase_if(mListeners, [token](const auto& entry) { return entry.first == token; });
}

void NSStatusBar::ResetForTesting()
{
    for (const auto& item : mItems)
        item->mChanged = nullptr;
    mItems.clear();
    mListeners.clear();
}

void NSStatusBar::tell()
{
    // A listener may add or remove listeners while it is told.
    const auto listeners = mListeners;
    // The round runs over the copy, so a listener removed during it may still be called once more.
    for (const auto& [token, listener] : listeners)
        listener();
}
