/*
 * Runs the observer-subject units against recording observers and checks who hears which change
 * property. An observer joins through AddObserver, whose flag picks the internal (true) or
 * external (false) property, or through AddPropertyObserver with an empty key, which covers both;
 * NotifyObservers then takes the same flag to choose the property it raises. Registrations hold
 * plain pointers to fixture members, so a test has to undo them before it ends. None of the
 * notification tests calls Init first, so raising a change does not depend on the unit being
 * initialised.
 */
#include "engine/core/KTAVConstantsCommonObserver.h"
#include "engine/core/KTAVConstantsProperties.h"
#include "engine/devices/KTAVDeviceObserverSubject.h"
#include "engine/devices/KTAVDeviceObserverSubjectCoreAudio.h"
#include "engine/devices/KTAVDeviceObserverSubjectUSBDeviceManager.h"
#include "tests/support/KTAVTestChangeObserver.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Bound by reference to the engine's constants, so a comparison with a heard key uses the very
// strings the subjects raise.
const std::string& kInternal = kKTAVPropDeviceObserverChangeInternal;
const std::string& kExternal = kKTAVPropDeviceObserverChange;

// A subject built on the plain unit map, which lacks both change properties.
class KTAVBareSubject : public KTAVDeviceObserverSubject {
public:
    // The null second argument is the property map; the base then supplies its default one, and
    // looking up either change property there fails.
    KTAVBareSubject() : KTAVDeviceObserverSubject("Bare Subject", nullptr) {}
    // Goes straight to KTAVUnit, so no start-up code of a class in between runs.
    KTAVResult Init() override { return KTAVUnit::Init(); }
    void Deinit() override { KTAVUnit::Deinit(); }
};

// Observers registered on the shared map hear every subject of it; each
// test removes what it added.
class KTAVDeviceObserverSubjectTest : public ::testing::Test {
protected:
    std::shared_ptr<KTAVDeviceObserverSubjectCoreAudio> mSubject = std::make_shared<KTAVDeviceObserverSubjectCoreAudio>();
    // Members are destroyed in reverse order, so the three observers die before mSubject; an entry
    // left registered would point to a dead object.
    KTAVTestChangeObserver mInternalObserver;
    KTAVTestChangeObserver mExternalObserver;
    KTAVTestChangeObserver mCommonObserver;
};

TEST_F(KTAVDeviceObserverSubjectTest, NotificationsReachTheChosenPropertyAndAllPropertyObservers)
{
    ASSERT_EQ(mSubject->AddObserver(&mInternalObserver, true).GetCode(), KTAVResult::Ok);
    ASSERT_EQ(mSubject->AddObserver(&mExternalObserver, false).GetCode(), KTAVResult::Ok);
    // The empty key stands for every property, which is why this observer later counts two
    // internal changes and one external one.
    mSubject->AddPropertyObserver(KVOItem::FromPointer(&mCommonObserver), "");

    // Raised twice in a row: a change is delivered even though the property's value reads the same
    // as before.
    mSubject->NotifyObservers(true);
    mSubject->NotifyObservers(true);
    // An ASSERT, because the lines below index into mHeard and would read past the end of a
    // shorter list.
    ASSERT_EQ(mInternalObserver.mHeard.size(), 2u);
    EXPECT_TRUE(mExternalObserver.mHeard.empty());
    EXPECT_EQ(mInternalObserver.mHeard[0].key, kInternal);
    EXPECT_TRUE(mInternalObserver.mHeard[0].value);
    EXPECT_EQ(mInternalObserver.mHeard[0].objectID, mSubject->GetObjectID());
    // A plain-pointer entry is called without the property.
    EXPECT_FALSE(mInternalObserver.mHeard[0].withProperty);

    // The flag separates the two audiences: the internal count stays at 2 while the external
    // observer hears its first change.
    mSubject->NotifyObservers(false);
    EXPECT_EQ(mInternalObserver.mHeard.size(), 2u);
    ASSERT_EQ(mExternalObserver.mHeard.size(), 1u);
    EXPECT_EQ(mExternalObserver.mHeard[0].key, kExternal);
    EXPECT_EQ(mCommonObserver.Count(kInternal), 2u);
    EXPECT_EQ(mCommonObserver.Count(kExternal), 1u);

    // The properties keep reading false.
    EXPECT_FALSE(mSubject->GetBoolProperty(kInternal));
    EXPECT_FALSE(mSubject->GetBoolProperty(kExternal));
    EXPECT_TRUE(mSubject->IsPropertyReadOnly(kInternal));

    EXPECT_EQ(mSubject->RemoveObserver(&mInternalObserver, true).GetCode(), KTAVResult::Ok);
    EXPECT_EQ(mSubject->RemoveObserver(&mExternalObserver, false).GetCode(), KTAVResult::Ok);
    mSubject->RemovePropertyObserver(KVOItem::FromPointer(&mCommonObserver), "");
    // With all three registrations gone this raise reaches nobody, so the count stays at 2.
    mSubject->NotifyObservers(true);
    EXPECT_EQ(mInternalObserver.mHeard.size(), 2u);
}

TEST_F(KTAVDeviceObserverSubjectTest, AddingTwiceRegistersOnceAndOneRemovalTakesItOut)
{
    // A second add of the same pointer is not counted, so one removal is enough. With counted
    // registrations the observer would hear two calls here and one more after the removal.
    mSubject->AddObserver(&mInternalObserver, true);
    mSubject->AddObserver(&mInternalObserver, true);
    mSubject->NotifyObservers(true);
    EXPECT_EQ(mInternalObserver.mHeard.size(), 1u);
    mSubject->RemoveObserver(&mInternalObserver, true);
    mSubject->NotifyObservers(true);
    EXPECT_EQ(mInternalObserver.mHeard.size(), 1u);
}

TEST_F(KTAVDeviceObserverSubjectTest, TheApplicationHearsOneChangePerSubjectRaised)
{
    // The device-change handler raises the external property on every subject.
    auto usb = std::make_shared<KTAVDeviceObserverSubjectUSBDeviceManager>();
    // The same observer is added through both subjects, yet two raises give exactly two calls, so
    // a raise is not delivered once per registration.
    mSubject->AddObserver(&mExternalObserver, false);
    usb->AddObserver(&mExternalObserver, false);
    usb->NotifyObservers(false);
    mSubject->NotifyObservers(false);
    ASSERT_EQ(mExternalObserver.mHeard.size(), 2u);
    // The object ID tells the receiver which subject raised the change; the USB subject was raised
    // first and therefore comes first.
    EXPECT_EQ(mExternalObserver.mHeard[0].objectID, usb->GetObjectID());
    EXPECT_EQ(mExternalObserver.mHeard[1].objectID, mSubject->GetObjectID());
    usb->RemoveObserver(&mExternalObserver, false);
    mSubject->RemoveObserver(&mExternalObserver, false);
}

TEST_F(KTAVDeviceObserverSubjectTest, ASubjectWithoutTheSubjectMapRegistersAndTellsNobody)
{
    auto bare = std::make_shared<KTAVBareSubject>();
    EXPECT_EQ(bare->AddObserver(&mInternalObserver, true).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(bare->AddObserver(&mExternalObserver, false).GetCode(), KTAVResult::ErrNotFound);
    EXPECT_EQ(bare->RemoveObserver(&mInternalObserver, true).GetCode(), KTAVResult::ErrNotFound);
    // This registration names no property, so it does not need the missing ones; it still hears
    // nothing, because NotifyObservers finds no property to raise.
    bare->AddPropertyObserver(KVOItem::FromPointer(&mCommonObserver), "");
    bare->NotifyObservers(true);
    EXPECT_TRUE(mInternalObserver.mHeard.empty());
    EXPECT_TRUE(mCommonObserver.mHeard.empty());
    bare->RemovePropertyObserver(KVOItem::FromPointer(&mCommonObserver), "");
}

TEST_F(KTAVDeviceObserverSubjectTest, NamesTypesAndTheUnusedQueries)
{
    auto usb = std::make_shared<KTAVDeviceObserverSubjectUSBDeviceManager>();
    EXPECT_EQ(mSubject->GetFriendlyName(), "Device Observer Subject (Core Audiio)");
    EXPECT_EQ(usb->GetFriendlyName(), "Device Observer Subject (USB)");
    EXPECT_EQ(usb->GetNumInputPins(), 0);
    EXPECT_EQ(usb->GetNumOutputPins(), 0);

    // From here on the calls go through the interface, which shows that the defaults are reachable
    // without knowing the concrete subject.
    KTAVDeviceObserverSubjectInterface& subject = *mSubject;
    // 65535 is the value a subject carries until SetType is called.
    EXPECT_EQ(subject.mSubjectType, 65535);
    subject.SetType(2);
    EXPECT_EQ(subject.mSubjectType, 2);
    // Set to true beforehand so that a query writing false would show; the unimplemented query
    // must leave the caller's variable alone.
    bool flag = true;
    EXPECT_EQ(subject.QueryFlag(flag).GetCode(), KTAVResult::ErrNotImplemented);
    EXPECT_TRUE(flag);
    EXPECT_FALSE(subject.ProvidesSourceDescriptors());
    EXPECT_TRUE(subject.GetSourceDescriptors().empty());

    // Init and Deinit through the interface run the unit's.
    EXPECT_TRUE(subject.Init().Succeeded());
    subject.Deinit();
    EXPECT_EQ(mSubject->GetUnitState(), KTAVUnitStateUninitialized);
}

} // namespace
