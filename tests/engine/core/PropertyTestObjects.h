/*
 * Supplies the objects that the property and object tests read, write and observe. TestObject
 * publishes a map from property names to its setters and getters, built once and handed to the
 * KTAVObject constructor, and counts setter calls so that a test can tell a refused write from a
 * stored one. CommonObject extends that map and passes its own list up through TestObject.
 * RecordingObserver writes what it hears into a journal owned by the test, and Property finds one
 * entry of a map by name.
 */
#pragma once

// Small engine objects with one property of every type, and an observer that
// records every call, for the property and object tests.

#include "engine/core/KTAVConstantsProperties.h"
#include "engine/core/KTAVObject.h"
#include "engine/core/KVCMapBuilder.h"

#include <functional>
#include <string>
#include <vector>

namespace proptest {

inline const std::string kInt = "Test Int";
inline const std::string kDouble = "Test Double";
inline const std::string kString = "Test String";
inline const std::string kJson = "Test JSON";
inline const std::string kSize = "Test Size";
inline const std::string kBool = "Test Bool";
inline const std::string kData = "Test Data";
inline const std::string kReadOnly = "Test Read Only";
inline const std::string kWriteOnly = "Test Write Only";
inline const std::string kCommand = "(Cmd) Test Command";

class TestObject : public KTAVObject {
public:
    // The map is a parameter so that a derived class can hand up its own list. The static
    // GetPropertyList is not virtual, so a call made here would give the base list.
    explicit TestObject(const std::string& name = "Test Object", const KVCMap* map = GetPropertyList())
        : KTAVObject(name, map)
    {
    }

    static const KVCMap* GetPropertyList()
    {
        // Built on the first call and shared by all instances from then on, starting from the
        // entries of KTAVObject. The read-only entry still names a working setter, so a write that
        // got past the access check would show in readOnlyValue and setterCalls.
        static const KVCMap* map =
            KVCMapBuilder<TestObject>(KTAVObject::GetPropertyList())
                .Int(kInt, KVCPropertyAccessReadWrite, &TestObject::SetInt, &TestObject::GetInt)
                .Double(kDouble, KVCPropertyAccessReadWrite, &TestObject::SetDouble, &TestObject::GetDouble)
                .String(kString, KVCPropertyAccessReadWrite, &TestObject::SetString, &TestObject::GetString)
                .Json(kJson, KVCPropertyAccessReadWrite, &TestObject::SetJson, &TestObject::GetJson)
                .Size(kSize, KVCPropertyAccessReadWrite, &TestObject::SetSize, &TestObject::GetSize)
                .Bool(kBool, KVCPropertyAccessReadWrite, &TestObject::SetBool, &TestObject::GetBool)
                .Data(kData, KVCPropertyAccessReadWrite, &TestObject::SetData, &TestObject::GetData)
                .Int(kReadOnly, KVCPropertyAccessReadOnly, &TestObject::SetReadOnly, &TestObject::GetReadOnly)
                .Int(kWriteOnly, KVCPropertyAccessWriteOnly, &TestObject::SetWriteOnly, nullptr)
                .Bool(kCommand, KVCPropertyAccessWriteOnly, &TestObject::RunCommand, nullptr)
                .Build();
        return map;
    }

    // Assignment binds tighter than the comma, so the value is stored first and the count goes up
    // after it, also when the value does not change.
    void SetInt(int64_t v) { intValue = v, ++setterCalls; }
    int64_t GetInt() const { return intValue; }
    void SetDouble(double v) { doubleValue = v, ++setterCalls; }
    double GetDouble() const { return doubleValue; }
    void SetString(const std::string& v) { stringValue = v, ++setterCalls; }
    std::string GetString() const { return stringValue; }
    void SetJson(const std::string& v) { jsonValue = v, ++setterCalls; }
    std::string GetJson() const { return jsonValue; }
    void SetSize(const KTCSizeInteger& v) { sizeValue = v, ++setterCalls; }
    KTCSizeInteger GetSize() const { return sizeValue; }
    void SetBool(bool v) { boolValue = v, ++setterCalls; }
    bool GetBool() const { return boolValue; }
    void SetData(const std::vector<uint8_t>& v) { dataValue = v, ++setterCalls; }
    std::vector<uint8_t> GetData() const { return dataValue; }
    void SetReadOnly(int64_t v) { readOnlyValue = v, ++setterCalls; }
    int64_t GetReadOnly() const { return readOnlyValue; }
    void SetWriteOnly(int64_t v) { writeOnlyValue = v, ++setterCalls; }
    // Only true counts as a run; false leaves no trace, and setterCalls is not touched in either
    // case.
    void RunCommand(bool run) { commandRuns += run ? 1 : 0; }

    int64_t intValue = 0;
    double doubleValue = 0.0;
    std::string stringValue;
    std::string jsonValue;
    KTCSizeInteger sizeValue;
    bool boolValue = false;
    std::vector<uint8_t> dataValue;
    int64_t readOnlyValue = 7;
    int64_t writeOnlyValue = 0;
    int commandRuns = 0;
    int setterCalls = 0;
};

// A derived class that offers "Common Observer" and declares "Test Double"
// anew.
class CommonObject : public TestObject {
public:
    explicit CommonObject(const std::string& name = "Common Object")
        : TestObject(name, GetPropertyList())
    {
    }

    static const KVCMap* GetPropertyList()
    {
        // Starts from the finished TestObject list, whose Test Double entry is read-write. The
        // entry added here has no setter and reads 2.5 whatever doubleValue holds.
        static const KVCMap* map = KVCMapBuilder<CommonObject>(TestObject::GetPropertyList())
                                       .Observer(kKTAVPropCommonObserver)
                                       .Double(kDouble, KVCPropertyAccessReadOnly, nullptr,
                                               &CommonObject::GetFixedDouble)
                                       .Build();
        return map;
    }

    double GetFixedDouble() const { return 2.5; }
};

struct Call {
    std::string key;
    KTAVPropertyKVPair pair;
    // Not owned: usable only as long as the property itself lives.
    KVCProperty* property;
    std::string observer;
};

// Appends every change it hears to a shared journal, so that the order of
// several observers shows; onUpdate runs after the record is taken.
class RecordingObserver : public KVObserver {
public:
    RecordingObserver(std::vector<Call>& journal, const std::string& name)
        : mJournal(journal),
          mName(name)
    {
    }

    using KVObserver::UpdateObserver;
    void UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property) override
    {
        mJournal.push_back({key, pair, property, mName});
        // Calling an empty std::function throws, so this test is what makes the hook optional.
        if (onUpdate)
            onUpdate();
    }

    std::function<void()> onUpdate;

private:
    // A reference, so the journal must outlive the observer, and several observers may append to
    // the same one.
    std::vector<Call>& mJournal;
    std::string mName;
};

inline KVCProperty* Property(const KVCMap* map, const std::string& name)
{
    // Looks up without inserting: an unknown name gives null. The map itself must not be null.
    auto it = map->find(name);
    return it == map->end() ? nullptr : it->second;
}

} // namespace proptest
