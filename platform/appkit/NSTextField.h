#pragma once

#include "platform/appkit/NSControl.h"

#include <memory>
#include <string>

// A text field or label with its string value.
class NSTextField : public NSControl {
public:
    explicit NSTextField(std::string stringValue = std::string()) : mStringValue(std::move(stringValue)) {}
    // A label: a text field that is not editable.
    static std::shared_ptr<NSTextField> labelWithString(const std::string& text);

    const std::string& stringValue() const { return mStringValue; }
    void setStringValue(std::string value) { mStringValue = std::move(value); }
    bool isEditable() const { return mEditable; }
    void setEditable(bool editable) { mEditable = editable; }

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mStringValue;
    bool mEditable = true;
};
