/*
 * Holds a menu item's data; through submenus, items and menus form a tree in which an item owns
 * its submenu and that menu owns its items. Setters only store, so a change here notifies nobody.
 * The separator flag has no setter and is raised only by the factory method.
 */
#pragma once

#include "platform/appkit/NSMenu.h"
#include "platform/objc/NSObject.h"

#include <memory>
#include <string>

using NSControlStateValue = long;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;
// Not zero, so a plain truth test takes mixed for checked; compare with the On value to tell the
// two apart.
inline constexpr NSControlStateValue NSControlStateValueMixed = -1;

// A menu item: title, action (sent with no target), represented object,
// check state, enabled flag, key equivalent and an optional submenu; or a
// separator.
class NSMenuItem : public NSObject {
public:
    explicit NSMenuItem(std::string title = std::string(), SEL action = SEL(),
                        std::string keyEquivalent = std::string())
        : mTitle(std::move(title)), mAction(std::move(action)), mKeyEquivalent(std::move(keyEquivalent))
    {
    }
    static NSMenuItemPtr separatorItem();

    const std::string& title() const { return mTitle; }
    void setTitle(std::string title) { mTitle = std::move(title); }
    const SEL& action() const { return mAction; }
    void setAction(SEL action) { mAction = std::move(action); }
    const std::string& keyEquivalent() const { return mKeyEquivalent; }
    const id& representedObject() const { return mRepresentedObject; }
    void setRepresentedObject(id object) { mRepresentedObject = std::move(object); }
    NSControlStateValue state() const { return mState; }
    void setState(NSControlStateValue state) { mState = state; }
    bool isEnabled() const { return mEnabled; }
    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isSeparatorItem() const { return mSeparator; }
    const NSMenuPtr& submenu() const { return mSubmenu; }
    void setSubmenu(NSMenuPtr submenu) { mSubmenu = std::move(submenu); }
    bool hasSubmenu() const { return mSubmenu != nullptr; }

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mTitle;
    SEL mAction;
    std::string mKeyEquivalent;
    // Held strongly, so the object lives at least as long as the item refers to it.
    id mRepresentedObject;
    NSControlStateValue mState = NSControlStateValueOff;
    bool mEnabled = true;
    bool mSeparator = false;
    // An owning pointer: a submenu that leads back to its own item would keep both alive for good.
    NSMenuPtr mSubmenu;
};
