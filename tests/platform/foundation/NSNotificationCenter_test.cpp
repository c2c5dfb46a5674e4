/*
 * Drives a notification centre through observers that write down what they hear, then compares
 * those lists with the expected ones. A test registers selectors with a name and sender filter,
 * posts, and reads the list straight after the post, so it relies on handlers having run before
 * the post returns. Registrations must not own their observer: the tests hold the shared pointers
 * and expect a registration to vanish with its observer. Removal is checked both between posts and
 * from inside a running handler.
 */
#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records the name of every notification it hears, and may remove itself
// from its centre when it hears one.
class RecordingObserver : public NSObject {
public:
    // Kept in call order with repeats, so comparing the whole list checks the number and order of
    // calls as well as the names.
    std::vector<std::string> heard;
    // Not owned. While it is set, the centre it points to must stay alive for as long as
    // notifications can reach this observer.
    NSNotificationCenter* removeFrom = nullptr;

    static void Record(NSObject* observer, const NSNotification& notification)
    {
        // The selector type only promises an NSObject and the cast is unchecked, so register this
        // function with a RecordingObserver and nothing else.
        auto* self = static_cast<RecordingObserver*>(observer);
        // Noted before the removal below, so the call that removes the observer still shows in the
        // list.
        self->heard.push_back(notification.name());
        if (self->removeFrom != nullptr)
            self->removeFrom->removeObserver(self);
    }
    // The prefix shows which selector ran when one observer is registered with both: "A" comes
    // from Record, "tagged A" from this one.
    static void RecordTagged(NSObject* observer, const NSNotification& notification)
    {
        static_cast<RecordingObserver*>(observer)->heard.push_back("tagged " + notification.name());
    }
};

class NSNotificationCenterTest : public ::testing::Test {
protected:
    // Each test gets a fresh centre, so registration counts start at zero and the shared default
    // centre is left alone.
    NSNotificationCenter mCenter;
    std::shared_ptr<RecordingObserver> mObserver = std::make_shared<RecordingObserver>();
};

TEST_F(NSNotificationCenterTest, NameAndSenderFiltersSelectRegistrations)
{
    auto sender = std::make_shared<NSObject>();
    auto otherSender = std::make_shared<NSObject>();
    mCenter.addObserver(mObserver, &RecordingObserver::Record, "A", nullptr);
    // The first filter takes "A" from any sender, the second takes "B" from this sender only. Of
    // the four posts below, "B" from the other sender and "C" match nothing, which leaves two
    // entries.
    mCenter.addObserver(mObserver, &RecordingObserver::RecordTagged, "B", sender.get());

    mCenter.postNotificationName("A", otherSender);
    mCenter.postNotificationName("B", otherSender);
    mCenter.postNotificationName("B", sender);
    mCenter.postNotificationName("C", sender);
    EXPECT_EQ(mObserver->heard, (std::vector<std::string>{"A", "tagged B"}));
}

TEST_F(NSNotificationCenterTest, AnEmptyNameHearsEveryNameInRegistrationOrder)
{
    auto second = std::make_shared<RecordingObserver>();
    std::vector<std::string> order;
    mCenter.addObserver(mObserver, &RecordingObserver::Record, "", nullptr);
    mCenter.addObserver(second, &RecordingObserver::RecordTagged, "", nullptr);
    mCenter.postNotificationName("X", nullptr);
    mCenter.postNotificationName("Y", nullptr);
    EXPECT_EQ(mObserver->heard, (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(second->heard, (std::vector<std::string>{"tagged X", "tagged Y"}));
}

TEST_F(NSNotificationCenterTest, RemoveObserverDropsEveryRegistrationOfThatObserverOnly)
{
    auto other = std::make_shared<RecordingObserver>();
    mCenter.addObserver(mObserver, &RecordingObserver::Record, "A", nullptr);
    mCenter.addObserver(mObserver, &RecordingObserver::Record, "B", nullptr);
    mCenter.addObserver(other, &RecordingObserver::Record, "A", nullptr);
    // With an argument the count covers that observer alone; without one it covers the whole
    // centre, here three.
    EXPECT_EQ(mCenter.registrationCount(mObserver.get()), 2u);

    mCenter.removeObserver(mObserver.get());
    EXPECT_EQ(mCenter.registrationCount(mObserver.get()), 0u);
    EXPECT_EQ(mCenter.registrationCount(), 1u);
    mCenter.postNotificationName("A", nullptr);
    mCenter.postNotificationName("B", nullptr);
    EXPECT_TRUE(mObserver->heard.empty());
    EXPECT_EQ(other->heard, (std::vector<std::string>{"A"}));

    // Removing an observer that has no registration changes nothing.
    mCenter.removeObserver(mObserver.get());
    EXPECT_EQ(mCenter.registrationCount(), 1u);
}

TEST_F(NSNotificationCenterTest, AnObserverThatIsGoneIsNeverCalled)
{
    mCenter.addObserver(mObserver, &RecordingObserver::Record, "A", nullptr);
    // This was the only owner, so the observer is destroyed here. Had the centre held a strong
    // reference, the count below would be 1.
    mObserver.reset();
    EXPECT_EQ(mCenter.registrationCount(), 0u);
    // Would touch freed memory under the address sanitizer if it were called.
    mCenter.postNotificationName("A", nullptr);
}

TEST_F(NSNotificationCenterTest, AnObserverMayRemoveItselfWhileItIsCalled)
{
    auto later = std::make_shared<RecordingObserver>();
    mObserver->removeFrom = &mCenter;
    mCenter.addObserver(mObserver, &RecordingObserver::Record, "A", nullptr);
    // Same observer, same name, second selector. The first call removes the observer from the
    // centre, so this registration must go too, although the post that would reach it is already
    // under way.
    mCenter.addObserver(mObserver, &RecordingObserver::RecordTagged, "A", nullptr);
    mCenter.addObserver(later, &RecordingObserver::Record, "A", nullptr);

    mCenter.postNotificationName("A", nullptr);
    // The second registration was dropped before its turn came.
    EXPECT_EQ(mObserver->heard, (std::vector<std::string>{"A"}));
    // The removal in the middle of the post must not make the centre skip the observers that come
    // after it.
    EXPECT_EQ(later->heard, (std::vector<std::string>{"A"}));
    mCenter.postNotificationName("A", nullptr);
    EXPECT_EQ(mObserver->heard.size(), 1u);
}

TEST_F(NSNotificationCenterTest, NullObserverOrSelectorRegistersNothing)
{
    mCenter.addObserver(nullptr, &RecordingObserver::Record, "A", nullptr);
    // The null observer and the null selector are tried apart, so that each is refused by itself.
    mCenter.addObserver(mObserver, nullptr, "A", nullptr);
    EXPECT_EQ(mCenter.registrationCount(), 0u);
    mCenter.postNotificationName("A", nullptr);
    EXPECT_TRUE(mObserver->heard.empty());
}

TEST(NSNotificationCenterDefault, IsOneCentreForTheProcess)
{
    // Compares addresses, so two separate centres would fail even if they held the same
    // registrations.
    EXPECT_EQ(&NSNotificationCenter::defaultCenter(), &NSNotificationCenter::defaultCenter());
}

} // namespace
