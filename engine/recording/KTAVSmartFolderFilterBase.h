#pragma once

// The base of compiled smart-folder filters. The definitions store only
// keeps and hands out shared pointers to them; compiling and evaluating
// filters belong to the recording library.
class KTAVSmartFolderFilterBase {
public:
    virtual ~KTAVSmartFolderFilterBase() = default;
};
