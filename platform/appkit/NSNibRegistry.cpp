/*
 * Maps nib names to builder functions behind one mutex, in an instance that is never destroyed.
 */
#include "platform/appkit/NSNibRegistry.h"

NSNibRegistry& NSNibRegistry::GetInstance()
{
    static NSNibRegistry* const sInstance = new NSNibRegistry();
    return *sInstance;
}

void NSNibRegistry::registerNib(const std::string& name, Builder builder)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mBuilders[name] = std::move(builder);
}

bool NSNibRegistry::hasNib(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mBuilders.count(name) != 0;
}

id NSNibRegistry::instantiate(const std::string& name, const id& owner) const
{
    Builder builder;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mBuilders.find(name);
        if (found == mBuilders.end())
            return nullptr;
        // The builder is copied out and runs with the mutex free, so it may itself use the
        // registry; called under the lock, it would deadlock there.
        builder = found->second;
    }
    return builder(owner);
}
