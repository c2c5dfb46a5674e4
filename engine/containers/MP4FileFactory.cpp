/*
 * Makes a new engine file on each call, unless an installed function answers instead.
 */
#include "engine/containers/MP4FileFactory.h"

#include <functional>
#include <memory>

#include "engine/containers/testing/MP4FileFactoryTesting.h"
#include "engine/core/KTAVFile.h"

namespace {

std::function<KTAVFileInterfacePtr()>& Installed() {
    static std::function<KTAVFileInterfacePtr()> factory;
    return factory;
}

}  // namespace

// Installing an empty function brings the engine's file back, because Create tests the function
// before calling it.
void MP4FileFactorySetForTesting(std::function<KTAVFileInterfacePtr()> factory) { Installed() = std::move(factory); }

KTAVFileInterfacePtr MP4FileFactory::Create() {
    if (Installed()) {
        return Installed()();
    }
    return std::make_shared<KTAVFile>();
}
