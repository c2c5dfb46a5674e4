/*
 * Runs an alert by passing it to one process-wide presenter and checking the answer against the
 * alert's button range.
 */
#include "platform/appkit/NSAlert.h"

namespace {

NSAlert::Presenter& CurrentPresenter()
{
    static NSAlert::Presenter sPresenter;
    return sPresenter;
}

} // namespace

NSModalResponse NSAlert::runModal()
{
    NSApplication::AssertMainThread("NSAlert::runModal");
    // An alert without buttons has the platform's one "OK".
    if (mButtons.empty())
        mButtons.push_back("OK");
    // The code of the last button: three buttons give 1000 + 3 - 1 = 1002.
    const NSModalResponse last = NSAlertFirstButtonReturn + static_cast<NSModalResponse>(mButtons.size()) - 1;
    // A copy, so a presenter that calls setPresenter while it runs does not destroy itself.
    const Presenter presenter = CurrentPresenter();
    if (!presenter)
        return last;
    const NSModalResponse answer = presenter(*this);
    if (answer < NSAlertFirstButtonReturn || answer > last)
        return last;
    return answer;
}

NSAlert::Presenter NSAlert::setPresenter(Presenter presenter)
{
    Presenter former = std::move(CurrentPresenter());
    CurrentPresenter() = std::move(presenter);
    return former;
}

ObjCClass* NSAlert::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("NSAlert", nullptr);
    return sClass;
}
