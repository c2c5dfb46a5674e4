/*
 * Checks how capture permission is reported and requested, using statuses scripted through the
 * testing functions. A request is normally answered before the call returns; with holding switched
 * on it waits in a queue until the test answers it. The scripted state is shared by the whole
 * process, so it is reset after each test.
 */
#include "platform/avfoundation/AVCaptureDevice.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

class AVCaptureAuthorizationTest : public testing::Test {
protected:
    void TearDown() override { AVFoundationTestingReset(); }
};

TEST_F(AVCaptureAuthorizationTest, EveryTypeIsAuthorisedAndARequestIsGrantedAtOnce)
{
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusAuthorized);
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatusAuthorized);
    // Empty until the handler runs, which tells "not answered" from "refused". The check directly
    // after the request shows that the handler ran within the call.
    std::optional<bool> answer;
    AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, [&](bool granted) { answer = granted; });
    EXPECT_EQ(answer, true);
}

TEST_F(AVCaptureAuthorizationTest, ScriptedStatusesAndHeldRequestsAnsweredInOrder)
{
    AVFoundationTestingSetAuthorizationStatus(AVMediaTypeAudio, AVAuthorizationStatusDenied);
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatusDenied);
    std::optional<bool> denied;
    // A denied type still gets its answer, at once and with false.
    AVCaptureDevice::requestAccessForMediaType(AVMediaTypeAudio, [&](bool granted) { denied = granted; });
    EXPECT_EQ(denied, false);

    AVFoundationTestingHoldAccessRequests(true);
    std::vector<int> answered;
    // Each handler records its own number, so the final comparison with {1, 2} shows that held
    // requests are answered oldest first.
    AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, [&](bool) { answered.push_back(1); });
    AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, [&](bool) { answered.push_back(2); });
    EXPECT_TRUE(answered.empty());
    EXPECT_EQ(AVFoundationTestingPendingAccessRequests(AVMediaTypeVideo), 2u);
    EXPECT_EQ(AVFoundationTestingPendingAccessRequests(AVMediaTypeAudio), 0u);
    // Returns false because only video requests are waiting: the queues are separate for each
    // media type.
    EXPECT_FALSE(AVFoundationTestingAnswerAccessRequest(AVMediaTypeAudio, AVAuthorizationStatusAuthorized, true));
    // An answer sets the type's status as well as calling the handler, so the status is denied
    // after this one and the next answer can change it again.
    EXPECT_TRUE(AVFoundationTestingAnswerAccessRequest(AVMediaTypeVideo, AVAuthorizationStatusDenied, false));
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatusDenied);
    EXPECT_TRUE(AVFoundationTestingAnswerAccessRequest(AVMediaTypeVideo, AVAuthorizationStatusAuthorized, true));
    EXPECT_EQ(answered, (std::vector<int>{1, 2}));

    AVFoundationTestingReset();
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatusAuthorized);
}

} // namespace
