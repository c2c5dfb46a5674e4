#pragma once

#include <atomic>
#include <thread>

#include "platform/cuda/cuda.h"
#include "portable-core/frames/core/CAbstractFrameDevice.h"
#include "portable-core/frames/cuda/CCudaAdapterID.h"
#include "portable-core/frames/cuda/CCudaLibrary.h"
#include "portable-core/frames/cuda/CCudaPlaneCopyDesc.h"

// The frame device of one CUDA adapter: owns one CUDA context, makes CUDA
// frames, and wraps the driver's memory, copy and texture calls, choosing the
// plain or the "_v2" generation by the context's API version. Driver calls
// that need a context run between DoLockContext and DoUnlockContext, which
// make the context current on the calling thread and take it off again.
class CCudaFrameDevice : public CAbstractFrameDevice {
public:
    // Creates the device's own context (flag CU_CTX_MAP_HOST). Throws
    // 0x8BF40064 (no device), 0x8BF40065, 0x8BF400D7 (below compute
    // capability 3.0) or the driver's code | 0x8BF40000.
    explicit CCudaFrameDevice(const CCountedPtr<CCudaAdapterID>& adapter);
    // Adopts a context made elsewhere; destroyed with the device.
    CCudaFrameDevice(const CCountedPtr<CCudaAdapterID>& adapter, CUctx_st* context);
    ~CCudaFrameDevice() override;

    CAbstractFrameType GetType() override;
    CCountedPtr<CAbstractAdapterID> GetAdapterID() override;
    // The context.
    void* GetAPISpecificID() override;
    // Logs a failure at level 4 and answers null.
    CAbstractFramePtr MakeFrame(const CAbstractFrameSpec& spec) override;
    void Print(CLogText& text) override;
    CAbstractFramePtr MakeFrameForStore(const CAbstractFrameStorePtr& store) override;
    // A thread that holds the context already gets 0x8000FFFF; a busy try
    // gets 0x8C000001; a failing push its code | 0x8BF40000.
    AFResult DoLockContext(bool tryOnly) override;
    // 0x8000FFFF on a thread that does not hold the context.
    AFResult DoUnlockContext() override;

    // Driver results: 215 for bad arguments or without the context held,
    // 999 without either form of the entry point.
    virtual CUresult MemAllocPitch(CUdeviceptr* out, size_t* pitchOut, int rows, int widthBytes);
    virtual CUresult MemFree(CUdeviceptr pointer);
    virtual CUresult Memcpy2D(const CCudaPlaneCopyDesc& source, const CCudaPlaneCopyDesc& destination);
    virtual CUresult ArrayGetDescriptor(CUDA_ARRAY3D_DESCRIPTOR* out, CUarray array);
    virtual CUresult TexRefSetAddress2D(CUtexref texture, int width, int height, CUarray_format format,
                                        unsigned numChannels, CUdeviceptr address, size_t pitch);
    // The kernel module for the name "BGRAToNV12", compiled in this device's
    // context; null (and nothing logged) for any other name, null with a
    // level-5 line when it does not load.
    CAbstractFrameDeviceModulePtr AttemptToMakeNewModule(const CAbstractFrameDeviceModuleParsPtr& pars,
                                                         unsigned flags) override;
    // PrintFields " CudaDevice:<device> APIVersion:<version>".
    virtual void PrintCudaFields(CLogText& text);

    const CCudaAdapterIDPtr& GetCudaAdapter() const { return mAdapter; }
    const CCudaLibraryPtr& GetLibrary() const { return mLibrary; }
    CUdevice GetDevice() const { return mDevice; }
    CUcontext GetContext() const { return mContext; }
    unsigned int GetAPIVersion() const { return mAPIVersion; }
    const char* GetDeviceName() const { return mDeviceName; }
    // True on the thread that holds the context.
    bool IsContextHeldByThisThread() const { return mHolder.load() == std::this_thread::get_id(); }

    // The form of an entry to call at this device's API version; null when
    // neither exists. The driver structures follow the form called: the
    // "_v2" layout for the "_v2" form, the legacy one for the plain.
    CCudaEntryPoint::Function Choose(ECudaEntryPoint index) const;
    bool IsV2Form(ECudaEntryPoint index, CCudaEntryPoint::Function function) const
    {
        return function && function == mLibrary->GetEntryPoint(index).entry_v2;
    }

private:
    void ReadNameAndVersion();
    const CRelayLoggerPtr& GetLibraryLogger();

    CCudaAdapterIDPtr mAdapter;
    CCudaLibraryPtr mLibrary;
    CUdevice mDevice = 0;
    CUcontext mContext = nullptr;
    uint32_t mAPIVersion = 0;
    char mDeviceName[256] = {};
    std::atomic<std::thread::id> mHolder{};
};

using CCudaFrameDevicePtr = CCountedPtr<CCudaFrameDevice>;
