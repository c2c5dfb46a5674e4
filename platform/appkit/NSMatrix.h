#pragma once

#include "platform/appkit/NSCell.h"
#include "platform/appkit/NSControl.h"

#include <vector>

// A matrix of cells (radio buttons, say), in row order.
class NSMatrix : public NSControl {
public:
    const std::vector<NSCellPtr>& cells() const { return mCells; }
    void addCell(NSCellPtr cell) { mCells.push_back(std::move(cell)); }

    static ObjCClass* Class();
    ObjCClass* objcClass() const override { return Class(); }

private:
    std::vector<NSCellPtr> mCells;
};
