/*
 * Walks a window or view tree and replaces its English texts with translations, once per object.
 * The public localize checks the mark, picks a handler by the object's kind and sets the mark
 * afterwards; the view handlers finish in _localizeView, which calls localize again for the
 * subviews. Control texts go through _localizedControlText, which uses the window's stored English
 * title as key prefix. Windows therefore store that title before their content is visited.
 */
#include "application/localization/NSResponderLocalization.h"

#include "application/localization/HXAssociatedObjects.h"
#include "application/localization/HXStringsDump.h"
#include "application/localization/NSBundleLocalization.h"
#include "application/localization/NSMenuLocalization.h"
#include "application/localization/NSStringHXFoundation.h"
#include "application/localization/NSWindowUnlocalizedWindowTitle.h"
#include "platform/appkit/NSPopUpButton.h"

namespace {

// One key for responders, menus and menu items, which use the mark through the two functions
// below.
const std::string kIsLocalizedKey = "IsLocalizedAssociatedObject";

} // namespace

bool NSResponderLocalization::isLocalized(const NSObject& object)
{
    return HXAssociatedObjects::associatedValueForKey<bool>(object, kIsLocalizedKey);
}

void NSResponderLocalization::markLocalized(NSObject& object)
{
    HXAssociatedObjects::setAssociatedObject(object, true, kIsLocalizedKey);
}

std::string NSResponderLocalization::localizationKey(const std::string& prefix, const std::string& base)
{
    // The underscore appears only between two non-empty parts: "Preferences" and "Name" give
    // "Preferences_Name", while an empty prefix gives "Name".
    return !prefix.empty() && !base.empty() ? prefix + "_" + base : base;
}

void NSResponderLocalization::localize(NSResponder& responder)
{
    localize(responder, nullptr, false);
}

void NSResponderLocalization::localize(NSResponder& responder, const std::shared_ptr<NSBundle>& bundle)
{
    localize(responder, bundle, false);
}

void NSResponderLocalization::localize(NSResponder& responder, const std::shared_ptr<NSBundle>& bundle, bool print)
{
    // Without this test a second pass would look up texts that are already translated, and print
    // them as keys.
    if (isLocalized(responder))
        return;
    const std::shared_ptr<NSBundle> from = bundle ? bundle : NSBundle::mainBundle();
    // The first kind that matches decides; pop-up buttons are buttons.
    if (auto* window = dynamic_cast<NSWindow*>(&responder))
        _localizeWindow(*window, from, print);
    else if (auto* button = dynamic_cast<NSButton*>(&responder))
        _localizeButton(*button, from, print);
    else if (auto* textField = dynamic_cast<NSTextField*>(&responder))
        _localizeTextField(*textField, from, print);
    else if (auto* matrix = dynamic_cast<NSMatrix*>(&responder))
        _localizeMatrix(*matrix, from, print);
    else if (auto* box = dynamic_cast<NSBox*>(&responder))
        _localizeBox(*box, from, print);
    else if (auto* view = dynamic_cast<NSView*>(&responder))
        _localizeView(*view, from, print);
    markLocalized(responder);
}

void NSResponderLocalization::_localizeWindow(NSWindow& window, const std::shared_ptr<NSBundle>& bundle, bool print)
{
    // A window without a title object falls back to its autosave name, which then serves as
    // prefix, as key and as the text to translate.
    const std::string unlocalized = window.titleObject() ? *window.titleObject() : window.frameAutosaveName();
    // Stored first: the controls below take the English title as prefix.
    NSWindowUnlocalizedWindowTitle::setUnlocalizedWindowTitle(window, unlocalized);
    if (print)
        HXStringsDump::printHeader("Window", unlocalized);
    // The visit marks the content view and everything below it, so views added later need their
    // own call to localize.
    if (NSViewPtr content = window.contentView())
        localize(*content, bundle, print);
    // Asks the bundle directly, so neither the token handling nor a preferred list takes part
    // here. With an empty default, a missing entry gives the English title back.
    window.setTitle(bundle->localizedStringForKey(unlocalized, std::string(), NSBundleLocalization::kLocalizableTable));
}

void NSResponderLocalization::_localizeView(NSView& view, const std::shared_ptr<NSBundle>& bundle, bool print)
{
    // Tooltips always come from the main bundle and are never printed.
    if (!view.toolTip().empty())
        view.setToolTip(NSStringHXFoundation::ls(view.toolTip()));
    // A copy: a subview's step must not disturb the walk.
    const std::vector<NSViewPtr> subviews = view.subviews();
    for (const NSViewPtr& subview : subviews)
        localize(*subview, bundle, print);
}

// Cuts the token, finds the window's prefix and returns the translation without changing the view.
// In a window titled "Preferences", the text "Choose…" is looked up as "Preferences_Choose", then
// as "Choose", and gets its "…" back. The printed entry has the prefixed key and the plain
// "Choose" as value.
std::string NSResponderLocalization::_localizedControlText(const NSView& view, const std::string& text,
                                                           const std::shared_ptr<NSBundle>& bundle, bool print)
{
    if (text.empty())
        return text;
    std::string base = text;
    const std::optional<std::string> token = NSBundleLocalization::preflightTokenOfLocalizationKey(&base);
    std::string prefix;
    // A view that is not in a window keeps the empty prefix, so its text is looked up by the plain
    // key.
    if (NSWindowPtr window = view.window())
        prefix = NSWindowUnlocalizedWindowTitle::unlocalizedWindowTitle(*window);
    // A text made up of just a token, such as ":", leaves an empty base and so no entry to print.
    if (print && !base.empty())
        HXStringsDump::printEntry(localizationKey(prefix, base), base);
    return NSBundleLocalization::localizedStringForKey(*bundle, base, base, prefix, token);
}

void NSResponderLocalization::_localizeButton(NSButton& button, const std::shared_ptr<NSBundle>& bundle, bool print)
{
    // A pop-up's texts are its menu's items, which are looked up without the window prefix; its
    // own title is not set here.
    if (auto* popUp = dynamic_cast<NSPopUpButton*>(&button)) {
        NSMenuLocalization::localize(*popUp->menu(), bundle, print);
    } else if (!button.title().empty()) {
        button.setTitle(_localizedControlText(button, button.title(), bundle, print));
    }
    // Still needed after the title, since this step handles the tooltip and any subviews.
    _localizeView(button, bundle, print);
}

void NSResponderLocalization::_localizeTextField(NSTextField& textField, const std::shared_ptr<NSBundle>& bundle,
                                                 bool print)
{
    // Translates the field's content itself, whatever put it there, so localise before filling in
    // user data.
    if (!textField.stringValue().empty())
        textField.setStringValue(_localizedControlText(textField, textField.stringValue(), bundle, print));
    _localizeView(textField, bundle, print);
}

void NSResponderLocalization::_localizeMatrix(NSMatrix& matrix, const std::shared_ptr<NSBundle>& bundle, bool print)
{
    // Cells are not visited as subviews, so their titles are handled here. The matrix stands in
    // for them when the window is looked up, and its mark covers them all.
    for (const NSCellPtr& cell : matrix.cells()) {
        if (cell && !cell->title().empty())
            cell->setTitle(_localizedControlText(matrix, cell->title(), bundle, print));
    }
    _localizeView(matrix, bundle, print);
}

void NSResponderLocalization::_localizeBox(NSBox& box, const std::shared_ptr<NSBundle>& bundle, bool print)
{
    // The box's own title comes first; the controls inside it are reached through _localizeView.
    if (!box.title().empty())
        box.setTitle(_localizedControlText(box, box.title(), bundle, print));
    _localizeView(box, bundle, print);
}
