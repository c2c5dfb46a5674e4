#pragma once

#include "platform/objc/ObjCTypes.h"

#include <functional>
#include <string>

// Blocks run once after a delay on the main queue, cancellable by the
// identifier that scheduling answers. Schedule and cancel on the main thread.
class HXAsyncBlocks {
public:
    using Block = std::function<void(NSObject& object)>;

    // The pending timer is kept in the object's associated value
    // "object_block_timers" under the identifier until it has run.
    static std::string perform(const id& object, Block block, double delay);
    // Unknown or finished identifiers do nothing.
    static void cancelPerformBlockWithIdentifier(NSObject& object, const std::string& identifier);
    static void cancelPerformBlocks(NSObject& object);
};
