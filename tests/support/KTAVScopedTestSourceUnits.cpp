#include "tests/support/KTAVScopedTestSourceUnits.h"

#include "engine/devices/KTAVSourceAudioTestGenerator.h"
#include "engine/devices/KTAVSourceTest.h"
#include "engine/devices/KTAVSourceVideoTest.h"
#include "tests/support/KTAVTestAudioLevelmeter.h"

namespace {

template <class Source>
KTAVScopedUnitType RegisterSource(int32_t type)
{
    // Every call of the lambda builds a new source from the descriptor it receives.
    return KTAVScopedUnitType::Source(type, [](KTAVSourceCreationDescriptor descriptor) {
        return std::shared_ptr<KTAVSource>(std::make_shared<Source>(descriptor));
    });
}

} // namespace

KTAVScopedTestSourceUnits::KTAVScopedTestSourceUnits()
    : mTestGenerator(RegisterSource<KTAVSourceTest>(1)),
      mAudioTest(RegisterSource<KTAVSourceAudioTestGenerator>(6)),
      mVideoTest(RegisterSource<KTAVSourceVideoTest>(7)),
      mLevelmeter(KTAVScopedUnitType::Filter(10, [](const KTAVFilterCreationDescriptor& descriptor) {
          return std::shared_ptr<KTAVFilter>(std::make_shared<KTAVTestAudioLevelmeter>(descriptor));
      }))
{
}
