#include "portable-core/frames/conversion/CAbstractSpawningDeviceSet.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/core/AppendValueText.h"
#include "portable-core/frames/memory/CMemoryBufferDevice.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/SafeNew.h"

namespace {

constexpr const char* kMakeOrigin =
    "virtual CAbstractFrameDevicePtr CAbstractSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const "
    "CAbstractFrameSpec &, bool, bool, StAnyMutex &)";

const CRelayLoggerPtr& LoggerOfFactory(const CCountedPtr<CAbstractSupportFactory>& supportFactory)
{
    // Without a factory there is no logger to read: refused as a missing
    // pointer instead of read through null.
    if (!supportFactory)
        NoxThrowIfFailed(kNoxResultInvalidPointer);
    return supportFactory->GetLogger();
}

} // namespace

CAbstractSpawningDeviceSet::CAbstractSpawningDeviceSet(const CCountedPtr<CAbstractSupportFactory>& supportFactory,
                                                       const CAbstractLibraryLoaderSetPtr& librarySet,
                                                       const CCountedPtr<CAbstractFrameDeviceSet>& parent,
                                                       bool newDevicesFromParentSet)
    : CAbstractFrameDeviceSet(parent, newDevicesFromParentSet, LoggerOfFactory(supportFactory)),
      mLibrarySet(librarySet), mSupportFactory(supportFactory)
{
}

CAbstractSpawningDeviceSet::~CAbstractSpawningDeviceSet()
{
    mSupportFactory = nullptr;
    mLibrarySet = nullptr;
}

void CAbstractSpawningDeviceSet::Print(CLogText& text)
{
    text.Append("[");
    PrintSpawningFields(text);
    text.Append("]");
}

void CAbstractSpawningDeviceSet::PrintSpawningFields(CLogText& text)
{
    CAbstractFrameDeviceSet::Print(text);
    text.Append(" LibrarySet:");
    AppendValueText(text, mLibrarySet);
    text.Append(" SupportFactory:");
    AppendValueText(text, mSupportFactory);
}

CAbstractFrameDevicePtr CAbstractSpawningDeviceSet::MakeNewDevice(bool newDevicesFromParentSet)
{
    CCountedPtr<CAbstractSpawningDeviceSet> child;
    // The registered form takes the parent as a plain pointer; the
    // constructor holds it counted.
    SafeNew(child, mSupportFactory, mLibrarySet, this, newDevicesFromParentSet);
    return child;
}

CAbstractFrameDevicePtr CAbstractSpawningDeviceSet::AttemptToMakeNewDeviceLocked(const CAbstractFrameSpec& spec, bool,
                                                                                 bool, StAnyMutex&)
{
    const CAbstractFrameSubtype subtype = spec.GetSubtype();
    const CCountedPtr<CAbstractAdapterID>& adapter = spec.GetAdapterID();
    if (spec.GetType() == kFrameTypeMemoryBuffer && subtype >= 0 && subtype <= 2 && (!adapter || adapter->IsCPU())) {
        CCountedPtr<CMemoryBufferDevice> device;
        const int32_t hr = SafeNew(device, adapter, GetLogger());
        if (hr != 0) {
            RelayLoggerPrintf(GetLogger(), kMakeOrigin, 4,
                              "Error %d (%s) evaluating SafeNew(spec.GetAdapterID(), GetLogger()) at line 2643.", hr,
                              NoxGetResultName(hr));
            return nullptr;
        }
        return device;
    }
    CLogText line;
    line.Append("Cannot spawn new frame device for spec: ");
    spec.Print(line);
    RelayLoggerText(GetLogger(), kMakeOrigin, 5, line);
    return nullptr;
}
