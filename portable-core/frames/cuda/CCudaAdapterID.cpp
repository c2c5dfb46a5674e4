/*
 * Identifies a CUDA device by its ordinal and checks on construction that the library can use it.
 * Comparison with another CUDA adapter, the device part of the printed text and the hash all rest
 * on that ordinal, not on the library.
 */
#include "portable-core/frames/cuda/CCudaAdapterID.h"

#include "portable-core/base/NoxResult.h"
#include "portable-core/frames/cuda/CudaResultName.h"
#include "portable-core/logging/RelayLogging.h"
#include "portable-core/objects/TRegisteredConstructor.h"
#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredConstructor<CCudaAdapterID, const CAbstractGPUManufacturer&, const char*, const CCudaLibraryPtr&, int,
                             const CRelayLoggerPtr&>
    sConstructor;
const TRegisteredConstructor<CCudaAdapterID, CAbstractGPUManufacturer&, const char*&, CCudaLibraryPtr&, int&,
                             const CRelayLoggerPtr&>
    sConstructorFromLocals;
const TRegisteredDynCast<CCudaAdapterID> sDynCast;

constexpr const char* kConstructorOrigin =
    "CCudaAdapterID::CCudaAdapterID(const CAbstractGPUManufacturer &, const char *, const CCudaLibraryPtr &, int, "
    "const CRelayLoggerPtr &)";
constexpr uint32_t kCudaAdapterHashWord = 0x7B000000;

}  // namespace

CCudaAdapterID::CCudaAdapterID(const CAbstractGPUManufacturer& manufacturer, const char* name,
                               const CCudaLibraryPtr& library, int ordinal, const CRelayLoggerPtr& logger)
    : CAbstractAdapterID(manufacturer, name, logger), mLibrary(library), mOrdinal(ordinal)
{
    // A missing library counts as zero devices, so the error line can still print a count. The
    // tests run in this order because IsDeviceCapable needs a library and an ordinal in range:
    // with a count of 2, only 0 and 1 get that far.
    const int count = mLibrary ? mLibrary->GetDeviceCount() : 0;
    if (!mLibrary || ordinal < 0 || ordinal >= count || !mLibrary->IsDeviceCapable(ordinal)) {
        RelayLoggerPrintf(logger, kConstructorOrigin, 5, "Cuda device %d invalid or not capable (count = %d).", ordinal,
                          count);
        NoxThrowIfFailed(CudaResultToAFResult(CUDA_ERROR_INVALID_DEVICE));
    }
}

CCudaAdapterID::~CCudaAdapterID() = default;

bool CCudaAdapterID::IsSameAdapter(const CAbstractAdapterID* other) const
{
    if (!other)
        return false;
    // The cast function takes a non-const object, hence the const_cast; the result is only read.
    // An adapter of another kind is left to the base class's comparison.
    auto* object = const_cast<CCountedObject*>(static_cast<const CCountedObject*>(other));
    const CCudaAdapterID* cuda = CrossModuleDynCast<CCudaAdapterID>::_GetExeDynCast()(object);
    if (!cuda)
        return CAbstractAdapterID::IsSameAdapter(other);
    return cuda->mOrdinal == mOrdinal;
}

void CCudaAdapterID::AppendDeviceOrdinal(CLogText& text) const
{
    text.AppendFormat(512, "CudaDevice:%d", mOrdinal);
}

void CCudaAdapterID::Print(CLogText& text) const
{
    text.Append("[CudaAdapter ");
    PrintFields(text);
    text.Append(" ");
    AppendDeviceOrdinal(text);
    text.Append("]");
}

NoxHash128State CCudaAdapterID::GetHash() const
{
    // Mixes in the ordinal, the field IsSameAdapter compares, after a fixed word. Keep the two
    // methods in step, or adapters that compare equal could hash differently.
    NoxHash128State state = NewHashState();
    HashMixWord(state, kCudaAdapterHashWord, 33);
    HashMixWord(state, static_cast<uint32_t>(mOrdinal), 33);
    return state;
}
