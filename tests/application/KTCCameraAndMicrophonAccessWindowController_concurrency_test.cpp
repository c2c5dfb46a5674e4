/*
 * Answers camera and microphone requests from a second thread and checks that the controller
 * changes its statuses on the main thread. The grant calls mark both requests as running, and the
 * main thread then serves its run loop until both marks are cleared. An observer notes the thread
 * of each change it is told about.
 */
#include "application/KTCCameraAndMicrophonAccessWindowController.h"
#include "platform/avfoundation/testing/AVFoundationTesting.h"
#include "platform/corefoundation/CFRunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Controller = KTCCameraAndMicrophonAccessWindowController;

// Records on which thread each status change is told.
class ThreadListener : public NSObject {
public:
    // Guards threads, since a change told on the wrong thread would otherwise race with the test.
    std::mutex mutex;
    std::vector<std::thread::id> threads;
    void observeValueForKeyPath(const std::string&, NSObject*, const nlohmann::json&, const void*) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        threads.push_back(std::this_thread::get_id());
    }
};

TEST(AccessWindowConcurrencyTest, AnswersOnAnotherThreadUpdateTheStatusesOnTheMainThread)
{
    AVFoundationTestingSetAuthorizationStatus(AVMediaTypeVideo, AVAuthorizationStatusNotDetermined);
    AVFoundationTestingSetAuthorizationStatus(AVMediaTypeAudio, AVAuthorizationStatusNotDetermined);
    // Requests now wait until they are answered explicitly; this has to be set before the first
    // grant call.
    AVFoundationTestingHoldAccessRequests(true);
    auto controller = std::make_shared<Controller>();
    auto listener = std::make_shared<ThreadListener>();
    controller->addObserver(listener, "cameraAuthorisationStatus", 0, nullptr);
    controller->addObserver(listener, "microphoneAuthorisationStatus", 0, nullptr);

    controller->grantCameraAccess(nullptr);
    controller->grantMicrophoneAccess(nullptr);
    std::thread answerer([] {
        // Waits until the request has been made, so that the answer cannot come before there is
        // something to answer.
        AVFoundationTestingWaitForAccessRequests(AVMediaTypeVideo, 1);
        AVFoundationTestingAnswerAccessRequest(AVMediaTypeVideo, AVAuthorizationStatusAuthorized, true);
        AVFoundationTestingWaitForAccessRequests(AVMediaTypeAudio, 1);
        AVFoundationTestingAnswerAccessRequest(AVMediaTypeAudio, AVAuthorizationStatusDenied, false);
    });
    // The main thread serves its queue until both answers have landed.
    while (controller->requestingCameraAuthorisation() || controller->requestingMicrophoneAuthorisation())
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0.01, false);
    answerer.join();

    EXPECT_EQ(controller->cameraAuthorisationStatus(), AVAuthorizationStatusAuthorized);
    EXPECT_EQ(controller->microphoneAuthorisationStatus(), AVAuthorizationStatusDenied);
    EXPECT_TRUE(controller->finishEnabled());
    EXPECT_TRUE(controller->quitEnabled());
    {
        std::lock_guard<std::mutex> lock(listener->mutex);
        // One change for each status; the size is checked first so that an empty list cannot pass
        // the loop.
        ASSERT_EQ(listener->threads.size(), 2u);
        for (const std::thread::id& thread : listener->threads)
            EXPECT_EQ(thread, std::this_thread::get_id());
    }
    controller->removeObserver(listener.get(), "cameraAuthorisationStatus");
    controller->removeObserver(listener.get(), "microphoneAuthorisationStatus");
    AVFoundationTestingReset();
}

} // namespace
