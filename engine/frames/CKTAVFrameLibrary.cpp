#include "engine/frames/CKTAVFrameLibrary.h"

#include "portable-core/objects/TRegisteredDynCast.h"

namespace {

const TRegisteredDynCast<CKTAVFrameLibrary> sRegisteredDynCast;

}  // namespace

CKTAVFrameLibrary::CKTAVFrameLibrary(const UInteropStaticsPtr& statics)
    : CAbstractFrameLibrary("CKTAVFrameLibrary", nullptr, false, statics ? statics->GetLogger() : nullptr)
    , mAdapterIDSet(statics ? statics->GetAdapterIDSet() : nullptr)
{
}

CKTAVFrameLibrary::~CKTAVFrameLibrary() = default;

bool CKTAVFrameLibrary::SupportsFrameType(const CAbstractFrameType& type, const CAbstractFrameSubtype& subtype)
{
    return type == kFrameTypeKTAV && (subtype == kFrameSubtypeDefault || subtype == kFrameSubtypeKTAVCV);
}
