/*
 * Runs alerts through a presenter callback instead of a user and checks how its answer is turned
 * into a button result; the presenter is shared by all alerts, so the test puts the former one
 * back.
 */
#include "platform/appkit/NSAlert.h"

#include <gtest/gtest.h>

namespace {

TEST(NSAlertTest, ThePresenterAnswersAndAnswersOutsideTheButtonsCountAsTheLast)
{
    NSAlert alert;
    alert.addButtonWithTitle("Preferences");
    alert.addButtonWithTitle("Cancel");
    alert.setShowsSuppressionButton(true);

    // Without a presenter the last button is taken.
    NSAlert::Presenter former = NSAlert::setPresenter(nullptr);
    EXPECT_EQ(alert.runModal(), NSAlertSecondButtonReturn);

    struct Case {
        NSModalResponse answer;
        NSModalResponse result;
    };
    for (const Case c : {Case{NSAlertFirstButtonReturn, NSAlertFirstButtonReturn},
                         Case{NSAlertThirdButtonReturn, NSAlertSecondButtonReturn}, Case{-1, NSAlertSecondButtonReturn}}) {
        // Holds c by reference, so it must be replaced before any alert runs after the loop.
        NSAlert::setPresenter([&](NSAlert& shown) {
            shown.setSuppressionButtonState(NSControlStateValueOn);
            return c.answer;
        });
        EXPECT_EQ(alert.runModal(), c.result);
        EXPECT_EQ(alert.suppressionButtonState(), NSControlStateValueOn);
    }
    NSAlert::setPresenter(std::move(former));

    NSAlert empty;
    // Without buttons the alert gets an OK, which is both its first and its last.
    EXPECT_EQ(empty.runModal(), NSAlertFirstButtonReturn);
    EXPECT_EQ(empty.buttons(), std::vector<std::string>{"OK"});
}

} // namespace
