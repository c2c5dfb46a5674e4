#pragma once

#include <memory>
#include <string>

using NSAppearanceName = std::string;

extern const NSAppearanceName NSAppearanceNameAqua;
extern const NSAppearanceName NSAppearanceNameDarkAqua;

class NSAppearance;
using NSAppearancePtr = std::shared_ptr<NSAppearance>;

// A named look of windows and views.
class NSAppearance {
public:
    // Null for a name that is none of the known appearances.
    static NSAppearancePtr appearanceNamed(const NSAppearanceName& name);
    const NSAppearanceName& name() const { return mName; }

    explicit NSAppearance(NSAppearanceName name) : mName(std::move(name)) {}

private:
    NSAppearanceName mName;
};
