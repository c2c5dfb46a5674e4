/*
 * Makes a label by switching off editing on an ordinary text field, and registers the class once,
 * on the first call to Class().
 */
#include "platform/appkit/NSTextField.h"

std::shared_ptr<NSTextField> NSTextField::labelWithString(const std::string& text)
{
    auto label = std::make_shared<NSTextField>(text);
    label->setEditable(false);
    return label;
}

ObjCClass* NSTextField::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSTextField", NSControl::Class());
    return sClass;
}
