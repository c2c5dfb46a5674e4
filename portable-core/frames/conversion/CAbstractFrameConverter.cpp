#include "portable-core/frames/conversion/CAbstractFrameConverter.h"

#include <cstring>

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/InitRecursiveMutex.h"
#include "portable-core/logging/RelayLogging.h"

namespace {

CAbstractFrameDeviceSetPtr ChildDeviceSet(const CAbstractFrameConverterPtr& parent,
                                          const CAbstractFrameDeviceSetPtr& deviceSet, bool delegate)
{
    if (!parent)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    if (!deviceSet)
        return CAbstractFrameDeviceSetPtr(
            new CAbstractFrameDeviceSet(parent->GetDeviceSet(), delegate, parent->GetLogger()));
    if (deviceSet->GetParentSet().get() != parent->GetDeviceSet().get())
        NoxThrowIfFailed(kAFResultDeviceSetMismatch);
    return deviceSet;
}

} // namespace

CAbstractFrameConverter::CAbstractFrameConverter(const CAbstractFrameDeviceSetPtr& deviceSet,
                                                 const CRelayLoggerPtr& logger)
    : mDeviceSet(deviceSet), mLogger(logger)
{
    InitRecursiveMutex(mProcessorMutex);
}

CAbstractFrameConverter::CAbstractFrameConverter(const CAbstractFrameConverterPtr& parent,
                                                 const CAbstractFrameDeviceSetPtr& deviceSet, bool delegate)
    : mDeviceSet(ChildDeviceSet(parent, deviceSet, delegate)), mLogger(parent->GetLogger()),
      mParentConverter(parent), mDelegateToParent(delegate)
{
    InitRecursiveMutex(mProcessorMutex);
}

CAbstractFrameConverter::~CAbstractFrameConverter()
{
    pthread_mutex_destroy(&mProcessorMutex);
    mParentConverter = nullptr;
    mLogger = nullptr;
    mDeviceSet = nullptr;
}

AFResult CAbstractFrameConverter::LogConversionError(AFResult hr, const CRelayLoggerPtr& logger, const char* function,
                                                     const char* sourcePath, int line)
{
    if (hr >= 0 || !logger)
        return hr;
    const char* file = sourcePath ? sourcePath : "";
    if (const char* backslash = std::strrchr(file, '\\'))
        file = backslash + 1;
    else if (const char* slash = std::strrchr(file, '/'))
        file = slash + 1;
    RelayLoggerPrintf(logger, function, 5, "Error %08X during conversion (%s:%d).", static_cast<unsigned>(hr), file,
                      line);
    return hr;
}
