// The recording helper takes the metadata writers' library-dirty requests.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/containers/MP4MetaData.h"
#include "engine/core/KTAVFile.h"
#include "engine/recording/KTAVRecordingHelper.h"
#include "tests/support/CTestTemporaryFolder.h"

using KTAV_Recording::KTAVRecordingHelper;

TEST(KTAVRecordingHelper, TakesTheRequestsOfEveryMetadataWrite) {
    KTAVRecordingHelper& helper = KTAVRecordingHelper::GetInstance();
    EXPECT_EQ(&helper, &KTAVRecordingHelper::GetInstance());
    EXPECT_EQ(&KTAVRecordingLibraryInterface::Get(), static_cast<KTAVRecordingLibraryInterface*>(&helper));
    helper.TakeLibraryDirtyRequests();

    CTestTemporaryFolder folder("recording-helper");
    const std::string path = folder.Path("r.mp4");
    // A 'moov' without user data: the write fails, the library is still told.
    std::ofstream(path, std::ios::binary).write("\0\0\0\x10moov\0\0\0\x08trak", 16);
    auto file = std::make_shared<KTAVFile>();
    ASSERT_TRUE(file->Open(path, true).Succeeded());
    KTAV_Recording::KTAVRecordingMetaData record;
    EXPECT_EQ(KTAV_MP4::EmbedMetaDataMP4(file, record).GetCode(), KTAVResult::ErrNoData);
    EXPECT_EQ(KTAV_MP4::EmbedMetaDataMP4(nullptr, record).GetCode(), KTAVResult::OkFileNotFound);

    const auto requests = helper.TakeLibraryDirtyRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].dirty);
    EXPECT_EQ(requests[0].delayMs, 600);
    EXPECT_TRUE(helper.TakeLibraryDirtyRequests().empty());
}
