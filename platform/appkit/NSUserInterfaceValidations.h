#pragma once

class NSMenuItem;

// Implemented by targets that decide whether an item of theirs is enabled
// (and may set its check mark while they decide).
class NSUserInterfaceValidations {
public:
    virtual ~NSUserInterfaceValidations() = default;
    virtual bool validateUserInterfaceItem(NSMenuItem& item) = 0;
};
