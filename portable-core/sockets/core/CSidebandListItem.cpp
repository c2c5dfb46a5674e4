#include "portable-core/sockets/core/CSidebandListItem.h"

#include <utility>

CSidebandListItem::~CSidebandListItem()
{
    CCountedPtr<CSidebandListItem> next = std::move(mNext);
    // While this chain holds the only reference, unhook the successor's own
    // successor before letting it go, so no destructor nests in another.
    while (next && next->GetRefCount() == 1) {
        CCountedPtr<CSidebandListItem> after = std::move(next->mNext);
        if (after)
            after->mPrev = nullptr;
        next = std::move(after);
    }
}
