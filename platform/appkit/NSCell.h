/*
 * Holds a cell's title; the constructor and the setter take it by value and move it in, so the
 * cell owns its string.
 */
#pragma once

#include "platform/objc/NSObject.h"

#include <memory>
#include <string>

// One cell of a matrix: its title.
class NSCell : public NSObject {
public:
    explicit NSCell(std::string title = std::string()) : mTitle(std::move(title)) {}

    const std::string& title() const { return mTitle; }
    void setTitle(std::string title) { mTitle = std::move(title); }

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::string mTitle;
};

using NSCellPtr = std::shared_ptr<NSCell>;
