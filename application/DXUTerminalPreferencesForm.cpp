/*
 * Turns a view tree into lines of text, and key presses back into changes of its controls.
 * Construction walks the tree once, depth first, writing lines and giving out letters in the order
 * the controls are met. A later key press finds its control by letter, reads its bindings again
 * and writes the new value through them. Views are held weakly and the lines are not refreshed, so
 * a changed value shows once a new form has been built.
 */
#include "application/DXUTerminalPreferencesForm.h"

#include "platform/appkit/NSApplication.h"
#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSImageView.h"
#include "platform/appkit/NSPopUpButton.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSWindow.h"
#include "platform/appkit/NSWindowController.h"
#include "platform/foundation/NSJSONValue.h"
#include "platform/objc/NSValueTransformer.h"

#include <algorithm>

namespace {

// Letters free of the terminal's own keys (p, q, s).
const char kLetters[] = "abcdefghijklmnortuvwxyz";

// The bound value of a control's binding, through its transformer.
nlohmann::json BoundValue(const NSObject& control, const std::string& binding)
{
    // Null stands for no binding, an observed object that is gone or a key path that is not a
    // string. Callers then show an unticked box, no selection or no text.
    const std::optional<NSBindingInfo> info = control.infoForBinding(binding);
    if (!info)
        return nullptr;
    const id observed = info->observedObject.lock();
    if (!observed || !info->observedKeyPath.is_string())
        return nullptr;
    nlohmann::json value = observed->valueForKeyPath(info->observedKeyPath.get<std::string>());
    // A transformer set as an object wins over one given by name. When neither yields a
    // transformer, the raw value is returned.
    if (info->options) {
        std::shared_ptr<NSValueTransformer> transformer = info->options->valueTransformer;
        if (!transformer && info->options->valueTransformerName.is_string())
            transformer = NSValueTransformer::valueTransformerForName(info->options->valueTransformerName.get<std::string>());
        if (transformer)
            value = transformer->transformedValue(value);
    }
    return value;
}

void SetBoundValue(const NSObject& control, const std::string& binding, const nlohmann::json& value)
{
    // Without a binding, a usable key path or a living observed object the write is dropped
    // silently.
    const std::optional<NSBindingInfo> info = control.infoForBinding(binding);
    if (!info || !info->observedKeyPath.is_string())
        return;
    if (const id observed = info->observedObject.lock())
        observed->setValueForKeyPath(value, info->observedKeyPath.get<std::string>());
}

std::string Text(const nlohmann::json& value)
{
    // Taken out as a string because dump would keep the JSON quotes. Other values use their JSON
    // form, so 3 gives "3" and true gives "true".
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return std::string();
    return value.dump();
}

// The choices of a pop-up and which is selected: from its content binding
// (entries with "name" and "value") or from its own items.
struct Choices {
    std::vector<std::string> names;
    // Runs parallel to names when the choices come from the content binding; stays empty when they
    // come from the menu's own items.
    std::vector<nlohmann::json> values;
    // Index into names, or -1 when nothing matches; then no choice is marked and the next key
    // press picks the first.
    long selected = -1;
    // The binding a new choice is written to. Empty means the pop-up itself holds the selection.
    std::string selectedBinding;
};

Choices ChoicesOf(const NSPopUpButton& popUp)
{
    // Worked out anew for drawing and for each key press, so a step to the next choice starts from
    // the current selection and not from the one drawn.
    Choices choices;
    const nlohmann::json content = BoundValue(popUp, "content");
    if (content.is_array()) {
        for (const nlohmann::json& entry : content) {
            // An entry without one of the keys still takes its place, with an empty name or a null
            // value, so one index serves both vectors.
            choices.names.push_back(Text(entry.value("name", nlohmann::json())));
            choices.values.push_back(entry.value("value", nlohmann::json()));
        }
        // The first binding holds a choice's name, the second its value. If a control has both,
        // the second is the one later written to.
        for (const char* binding : {"selectedValue", "selectedObjectValue"}) {
            if (!popUp.infoForBinding(binding))
                continue;
            choices.selectedBinding = binding;
            const nlohmann::json selected = BoundValue(popUp, binding);
            for (size_t i = 0; i < choices.names.size(); ++i) {
                const nlohmann::json& key = std::string(binding) == "selectedValue" ? nlohmann::json(choices.names[i])
                                                                                     : choices.values[i];
                // The loop runs on after a match, so of several equal entries the last is marked.
                if (key == selected)
                    choices.selected = static_cast<long>(i);
            }
        }
        // The menu's items are not looked at once there is a content array, even an empty one.
        return choices;
    }
    for (const NSMenuItemPtr& item : popUp.menu()->itemArray())
        choices.names.push_back(item->title());
    if (popUp.infoForBinding("selectedIndex")) {
        choices.selectedBinding = "selectedIndex";
        const nlohmann::json index = BoundValue(popUp, "selectedIndex");
        // A null or fractional index counts as no selection.
        choices.selected = index.is_number_integer() ? index.get<long>() : -1;
    } else {
        choices.selected = popUp.indexOfSelectedItem();
    }
    return choices;
}

// Controls reach their handler through the window's content controller,
// then the application's delegate.
void SendAction(const SEL& action, const id& sender, const NSViewPtr& root)
{
    // Any link may be missing: no root, no window, no window controller or no content controller.
    // The action then goes to the application.
    if (NSWindowPtr window = root ? root->window() : nullptr)
        if (std::shared_ptr<NSWindowController> controller = window->windowController())
            if (NSViewControllerPtr content = controller->contentViewController())
                if (content->respondsToSelector(action)) {
                    content->performSelector(action, {sender});
                    // Without this return the application would be sent the same action a second
                    // time.
                    return;
                }
    NSApplication::sharedApplication()->sendAction(action, nullptr, sender);
}

std::string Indent(int depth)
{
    return std::string(static_cast<size_t>(depth) * 2, ' ');
}

} // namespace

DXUTerminalPreferencesForm::DXUTerminalPreferencesForm(const NSViewPtr& root)
{
    // A null root gives a form with no lines and no letters.
    if (root)
        walk(root, 0);
}

char DXUTerminalPreferencesForm::nextLetter()
{
    // The array's size includes its closing zero, hence the minus one: 23 letters. The 24th
    // control gets '\0' and is drawn without a letter, as a disabled one is.
    return mNextLetter < sizeof(kLetters) - 1 ? kLetters[mNextLetter++] : '\0';
}

void DXUTerminalPreferencesForm::walk(const NSViewPtr& view, int depth)
{
    // Skips the whole subtree, so controls inside a hidden view use up no letters.
    if (view->isHidden())
        return;
    // Asked before NSButton, which is the base class of NSPopUpButton in AppKit; the other order
    // could take a pop-up for a plain button. handleKey keeps the same order.
    if (auto* popUp = dynamic_cast<NSPopUpButton*>(view.get())) {
        const Choices choices = ChoicesOf(*popUp);
        // A pop-up that is disabled or has no choices gets four spaces, the width of "[a] ", so
        // its text stays in line with the others.
        const char letter = popUp->isEnabled() && !choices.names.empty() ? nextLetter() : '\0';
        std::string line = Indent(depth) + (letter != '\0' ? std::string("[") + letter + "] " : std::string("    "));
        for (size_t i = 0; i < choices.names.size(); ++i)
            line += (static_cast<long>(i) == choices.selected ? "(•) " : "( ) ") + choices.names[i] + "  ";
        mLines.push_back(line);
        if (letter != '\0')
            mControls[letter] = {view};
        return;
    }
    if (auto* button = dynamic_cast<NSButton*>(view.get())) {
        const char letter = button->isEnabled() ? nextLetter() : '\0';
        std::string line = Indent(depth) + (letter != '\0' ? std::string("[") + letter + "] " : std::string("    "));
        // A bound value makes the button a check box; without one it is a push button. Just a JSON
        // true counts as ticked, so null and the number 1 both show "[ ]".
        if (button->infoForBinding("value"))
            line += std::string(BoundValue(*button, "value") == true ? "[x] " : "[ ] ") + button->title();
        else
            line += "<" + button->title() + ">";
        mLines.push_back(line);
        if (letter != '\0')
            mControls[letter] = {view};
        return;
    }
    if (auto* field = dynamic_cast<NSTextField*>(view.get())) {
        std::string text = field->stringValue();
        if (field->infoForBinding("value")) {
            const nlohmann::json value = BoundValue(*field, "value");
            const std::optional<NSBindingInfo> info = field->infoForBinding("value");
            // The first field with a number and no binding options takes the "+" and "-" keys;
            // later ones are plain text. The weak pointer counts as expired until it is first set.
            if (value.is_number() && !info->options && mNumberField.expired()) {
                mNumberField = view;
                text = "[+/-] " + Text(value);
            } else {
                text = Text(value);
            }
        }
        // An empty label adds no line, and so no gap when its row is joined.
        if (!text.empty())
            mLines.push_back(Indent(depth) + text);
        return;
    }
    if (auto* image = dynamic_cast<NSImageView*>(view.get())) {
        // A name other than these two still gives a line with a blank, which holds the image's
        // place in its row.
        const nlohmann::json name = BoundValue(*image, "value");
        mLines.push_back(Indent(depth) + (name == "check-green" ? "✓" : name == "check-red" ? "✗" : " "));
        return;
    }
    // Plain containers do not indent their children; a box does, by one level.
    int childDepth = depth;
    if (auto* box = dynamic_cast<NSBox*>(view.get())) {
        mLines.push_back(Indent(depth) + "── " + box->title() + " ──");
        childDepth = depth + 1;
    }
    // Marks where this view's own lines begin, so that joining them leaves the lines of earlier
    // views alone.
    const size_t before = mLines.size();
    for (const NSViewPtr& subview : view->subviews())
        walk(subview, childDepth);
    // A row of plain controls (a status image beside its text, a label beside
    // its control) is one line.
    const bool row = !dynamic_cast<NSBox*>(view.get()) && view->subviews().size() >= 2 &&
                     std::all_of(view->subviews().begin(), view->subviews().end(),
                                 [](const NSViewPtr& subview) { return subview->subviews().empty(); });
    // Subviews that are hidden or empty may have left one line or none, and then there is nothing
    // to join.
    if (row && mLines.size() > before + 1) {
        std::string joined = mLines[before];
        for (size_t i = before + 1; i < mLines.size(); ++i) {
            std::string part = mLines[i];
            // Drops the indent of the later parts: "  Gain" and "  [+/-] 3" become "  Gain [+/-]
            // 3". A part of spaces alone becomes empty.
            part.erase(0, part.find_first_not_of(' '));
            joined += " " + part;
        }
        mLines.resize(before);
        mLines.push_back(joined);
    }
}

bool DXUTerminalPreferencesForm::handleKey(char key, const NSViewPtr& root)
{
    if (key == '+' || key == '-') {
        const NSViewPtr field = mNumberField.lock();
        // With no number field on the form the key is not the form's, and the caller may use it
        // otherwise.
        if (!field)
            return false;
        const nlohmann::json value = BoundValue(*field, "value");
        // The number is read as an integer, so 2.5 and "+" give 3. If the value is no longer a
        // number, nothing is written but the key still counts as handled.
        if (value.is_number())
            SetBoundValue(*field, "value", value.get<long long>() + (key == '+' ? 1 : -1));
        return true;
    }
    const auto found = mControls.find(key);
    if (found == mControls.end())
        return false;
    const NSViewPtr view = found->second.view.lock();
    // The letter was given out by this form, so the key is used up even though its control is
    // gone.
    if (!view)
        return true;
    if (auto popUp = std::dynamic_pointer_cast<NSPopUpButton>(view)) {
        const Choices choices = ChoicesOf(*popUp);
        if (choices.names.empty())
            return true;
        // Wraps round after the last choice: with three choices, 2 goes to (2 + 1) % 3 = 0. No
        // selection goes to 0 as well.
        const size_t next = choices.selected < 0 ? 0 : (static_cast<size_t>(choices.selected) + 1) % choices.names.size();
        // Each binding gets the kind of value ChoicesOf compares it with: the name, the entry's
        // value or the index. Writing another kind would leave no choice marked afterwards.
        if (choices.selectedBinding == "selectedValue") {
            SetBoundValue(*popUp, "selectedValue", choices.names[next]);
        } else if (choices.selectedBinding == "selectedObjectValue") {
            SetBoundValue(*popUp, "selectedObjectValue", choices.values[next]);
        } else if (choices.selectedBinding == "selectedIndex") {
            SetBoundValue(*popUp, "selectedIndex", static_cast<long>(next));
        } else {
            // The selection moves before the action is sent, so a handler that asks the sender
            // sees the new choice.
            popUp->selectItemAtIndex(static_cast<long>(next));
            if (!popUp->action().empty())
                SendAction(popUp->action(), popUp, root);
        }
        return true;
    }
    if (auto button = std::dynamic_pointer_cast<NSButton>(view)) {
        if (button->infoForBinding("value")) {
            // A value that is not true, null included, becomes true.
            SetBoundValue(*button, "value", !(BoundValue(*button, "value") == true));
            return true;
        }
        SendAction(button->action(), button, root);
        return true;
    }
    return false;
}
