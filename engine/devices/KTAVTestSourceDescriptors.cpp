/*
 * Builds a new list of two fixed descriptors on each call; both share source type, usage type and
 * base name, and differ in identifier text and name suffix.
 */
#include "engine/devices/KTAVTestSourceDescriptors.h"

#include <string>

namespace {

const std::string kTestGeneratorName = "A/V Test Generator";
constexpr int32_t kSourceTypeTestGenerator = 1;
constexpr int32_t kUsageTypeTest = 4;

} // namespace

std::vector<KTAVSourceDescriptor> GetTestSourceDescriptors()
{
    return {
        KTAVSourceDescriptor(kSourceTypeTestGenerator, kUsageTypeTest, kTestGeneratorName, "AVTESTGEN_1", ""),
        KTAVSourceDescriptor(kSourceTypeTestGenerator, kUsageTypeTest, kTestGeneratorName + " (2)", "AVTESTGEN_2",
                             ""),
    };
}
