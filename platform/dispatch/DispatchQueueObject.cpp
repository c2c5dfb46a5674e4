/*
 * The main queue keeps no list of its own: each block moves to the heap and travels as the info of
 * a run-loop timer, which calls it through RunBlock and frees it through ReleaseBlock.
 */
#include "platform/dispatch/DispatchQueueObject.h"

#include "platform/corefoundation/CFRunLoop.h"
#include "platform/corefoundation/CFRunLoopTimerObject.h"

namespace {

void RunBlock(CFRunLoopTimerRef, void* info)
{
    auto* block = static_cast<dispatch_block_t*>(info);
    if (*block)
        (*block)();
}

void ReleaseBlock(const void* info)
{
    delete static_cast<const dispatch_block_t*>(info);
}

} // namespace

DispatchQueueObject* DispatchQueueObject::Main()
{
    static DispatchQueueObject* const sMain = new DispatchQueueObject();
    return sMain;
}

void DispatchQueueObject::Submit(dispatch_time_t due, dispatch_block_t block)
{
    if (!block || due == DISPATCH_TIME_FOREVER)
        return;
    CFRunLoopTimerContext context;
    context.info = new dispatch_block_t(std::move(block));
    context.release = ReleaseBlock;
    auto* timer = new CFRunLoopTimerObject(due, 0, 0, RunBlock, context);
    CFRunLoopAddTimer(CFRunLoopGetMain(), timer, kCFRunLoopCommonModes);
    // The run loop holds its own reference after the add, so the creating one is dropped.
    CFRelease(timer);
}
