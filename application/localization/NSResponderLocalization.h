#pragma once

#include "platform/appkit/NSBox.h"
#include "platform/appkit/NSButton.h"
#include "platform/appkit/NSMatrix.h"
#include "platform/appkit/NSResponder.h"
#include "platform/appkit/NSTextField.h"
#include "platform/appkit/NSView.h"
#include "platform/appkit/NSWindow.h"
#include "platform/foundation/NSBundle.h"

#include <memory>
#include <string>

// Localises a window or a view tree in place, once: every visible text is
// looked up in the "Localizable" table (controls under their window's
// English title as prefix) and replaced by its translation. With printing
// on, every text met is also written to standard output as a strings-file
// entry before it is translated. A null bundle is the main bundle.
class NSResponderLocalization {
public:
    static void localize(NSResponder& responder);
    static void localize(NSResponder& responder, const std::shared_ptr<NSBundle>& bundle);
    static void localize(NSResponder& responder, const std::shared_ptr<NSBundle>& bundle, bool print);

    // Whether the object (window, view, menu or menu item) was localised.
    static bool isLocalized(const NSObject& object);
    static void markLocalized(NSObject& object);
    // "<prefix>_<base>" when both are non-empty, else the base text alone.
    static std::string localizationKey(const std::string& prefix, const std::string& base);

private:
    static void _localizeWindow(NSWindow& window, const std::shared_ptr<NSBundle>& bundle, bool print);
    static void _localizeView(NSView& view, const std::shared_ptr<NSBundle>& bundle, bool print);
    static void _localizeButton(NSButton& button, const std::shared_ptr<NSBundle>& bundle, bool print);
    static void _localizeTextField(NSTextField& textField, const std::shared_ptr<NSBundle>& bundle, bool print);
    static void _localizeMatrix(NSMatrix& matrix, const std::shared_ptr<NSBundle>& bundle, bool print);
    static void _localizeBox(NSBox& box, const std::shared_ptr<NSBundle>& bundle, bool print);
    // The translation of one control text under the prefix of the view's
    // window; the text itself when it is empty.
    static std::string _localizedControlText(const NSView& view, const std::string& text,
                                             const std::shared_ptr<NSBundle>& bundle,
                                             bool print);
};
