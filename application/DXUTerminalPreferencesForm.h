#pragma once

#include "platform/appkit/NSView.h"
#include "platform/objc/NSObject.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// A window's view tree as a terminal form: labels and bound values as text,
// boxes as headings, pop-ups with their choices, check boxes and buttons.
// Each control that takes input gets a letter: a pop-up's letter moves to its
// next choice, a check box's toggles it, a button's sends its action; "+" and
// "-" change the first bound number field (the gain). Changes go through the
// controls' bindings, as a click would.
class DXUTerminalPreferencesForm {
public:
    // Reads the tree afresh.
    explicit DXUTerminalPreferencesForm(const NSViewPtr& root);

    // The lines of the form, without line ends.
    const std::vector<std::string>& lines() const { return mLines; }
    // False when the key is not one of the form's.
    bool handleKey(char key, const NSViewPtr& root);

private:
    struct Control {
        std::weak_ptr<NSView> view;
    };
    void walk(const NSViewPtr& view, int depth);
    char nextLetter();

    std::vector<std::string> mLines;
    std::map<char, Control> mControls;
    std::weak_ptr<NSView> mNumberField;
    size_t mNextLetter = 0;
};
