#pragma once

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSMenuItem.h"
#include "platform/objc/NSObject.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class NSAlertStyle { Warning = 0, Informational = 1, Critical = 2 };

inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;

class NSAlert;
using NSAlertPtr = std::shared_ptr<NSAlert>;

// A modal alert: style, message, informative text, buttons in order and an
// optional suppression box. Nothing is drawn here: runModal hands the alert
// to the presenter that the front end installed, which answers 1000 + the
// chosen button's index and may tick the suppression box. Without one the
// alert takes its last button.
class NSAlert : public NSObject {
public:
    using Presenter = std::function<NSModalResponse(NSAlert& alert)>;

    NSAlertStyle alertStyle() const { return mStyle; }
    void setAlertStyle(NSAlertStyle style) { mStyle = style; }
    const std::string& messageText() const { return mMessageText; }
    void setMessageText(std::string text) { mMessageText = std::move(text); }
    const std::string& informativeText() const { return mInformativeText; }
    void setInformativeText(std::string text) { mInformativeText = std::move(text); }
    const std::vector<std::string>& buttons() const { return mButtons; }
    void addButtonWithTitle(std::string title) { mButtons.push_back(std::move(title)); }
    bool showsSuppressionButton() const { return mShowsSuppressionButton; }
    void setShowsSuppressionButton(bool shows) { mShowsSuppressionButton = shows; }
    NSControlStateValue suppressionButtonState() const { return mSuppressionState; }
    void setSuppressionButtonState(NSControlStateValue state) { mSuppressionState = state; }

    // Main thread only. A presenter's answer outside the buttons counts as
    // the last button.
    NSModalResponse runModal();

    // Replaces the presenter; returns the former one.
    static Presenter setPresenter(Presenter presenter);

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    NSAlertStyle mStyle = NSAlertStyle::Warning;
    std::string mMessageText;
    std::string mInformativeText;
    std::vector<std::string> mButtons;
    bool mShowsSuppressionButton = false;
    NSControlStateValue mSuppressionState = NSControlStateValueOff;
};
