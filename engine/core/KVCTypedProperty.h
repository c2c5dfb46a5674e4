/*
 * Connects the generic value slots of KVCProperty to ordinary member functions of a class. A call
 * on a typed slot of the base reaches the override in the matching subclass, which hands it to the
 * shared Store or Load; these check access, accessor and object, then call through the stored
 * member pointer. The property holds no value itself, so one instance serves every object of T,
 * and the object is passed with each call.
 */
#pragma once

#include "engine/core/KVCProperty.h"

#include <cstdint>
#include <string>
#include <vector>

// A property of one value type bound to a setter and a getter of its owning
// class T (either may be null where the access mode never calls it). A
// read-only property ignores writes; a write-only one reads as zero or empty.
template <class T, class Value, class SetArgument, int32_t TypeCode>
class KVCTypedProperty : public KVCProperty {
public:
    using Setter = void (T::*)(SetArgument);
    using Getter = Value (T::*)() const;

    // The type code comes from the template argument, so it cannot disagree with the value type;
    // the two flags become the access mode in the base constructor.
    KVCTypedProperty(const std::string& name, bool writable, bool readable, Setter setter, Getter getter)
        : KVCProperty(name, TypeCode, writable, readable),
          mSetter(setter),
          mGetter(getter)
    {
    }

protected:
    // The cast to T is unchecked: the object must really be a T or derive from it, otherwise the
    // behaviour is undefined. A write that is not allowed, has no setter or has no object is
    // dropped without a report.
    void Store(KTAVObject* object, SetArgument value)
    {
        if (GetAccess() == KVCPropertyAccessReadOnly || mSetter == nullptr || object == nullptr)
            return;
        (static_cast<T*>(object)->*mSetter)(value);
    }
    Value Load(KTAVObject* object)
    {
        // Value{} is value-initialized, giving 0, 0.0, false or an empty string or vector, so a
        // caller cannot tell a refused read from a real zero or empty value.
        if (GetAccess() == KVCPropertyAccessWriteOnly || mGetter == nullptr || object == nullptr)
            return Value{};
        return (static_cast<const T*>(object)->*mGetter)();
    }

private:
    Setter mSetter;
    Getter mGetter;
};

template <class T>
class KVCIntProperty : public KVCTypedProperty<T, int64_t, int64_t, KVCPropertyTypeInteger> {
public:
    using KVCTypedProperty<T, int64_t, int64_t, KVCPropertyTypeInteger>::KVCTypedProperty;
    // The explicit this-> is needed because Store belongs to a base that depends on T, where an
    // unqualified name would not be looked up.
    void SetIntValue(KTAVObject* object, int64_t value) override { this->Store(object, value); }
    int64_t GetIntValue(KTAVObject* object) override { return this->Load(object); }
};

template <class T>
class KVCDoubleProperty : public KVCTypedProperty<T, double, double, KVCPropertyTypeDouble> {
public:
    using KVCTypedProperty<T, double, double, KVCPropertyTypeDouble>::KVCTypedProperty;
    void SetDoubleValue(KTAVObject* object, double value) override { this->Store(object, value); }
    double GetDoubleValue(KTAVObject* object) override { return this->Load(object); }
};

template <class T>
class KVCStringProperty : public KVCTypedProperty<T, std::string, const std::string&, KVCPropertyTypeString> {
public:
    using KVCTypedProperty<T, std::string, const std::string&, KVCPropertyTypeString>::KVCTypedProperty;
    void SetStringValue(KTAVObject* object, const std::string& value) override { this->Store(object, value); }
    std::string GetStringValue(KTAVObject* object) override { return this->Load(object); }
};

// Uses the same C++ types as the string property but fills the JSON slots, so GetStringValue on a
// JSON property still ends in the base class's assertion report and empty result.
template <class T>
class KVCJsonProperty : public KVCTypedProperty<T, std::string, const std::string&, KVCPropertyTypeJSON> {
public:
    using KVCTypedProperty<T, std::string, const std::string&, KVCPropertyTypeJSON>::KVCTypedProperty;
    void SetJsonValue(KTAVObject* object, const std::string& value) override { this->Store(object, value); }
    std::string GetJsonValue(KTAVObject* object) override { return this->Load(object); }
};

template <class T>
class KVCSizeProperty : public KVCTypedProperty<T, KTCSizeInteger, const KTCSizeInteger&, KVCPropertyTypeSize> {
public:
    using KVCTypedProperty<T, KTCSizeInteger, const KTCSizeInteger&, KVCPropertyTypeSize>::KVCTypedProperty;
    void SetSizeValue(KTAVObject* object, const KTCSizeInteger& value) override { this->Store(object, value); }
    KTCSizeInteger GetSizeValue(KTAVObject* object) override { return this->Load(object); }
};

template <class T>
class KVCBoolProperty : public KVCTypedProperty<T, bool, bool, KVCPropertyTypeBool> {
public:
    using KVCTypedProperty<T, bool, bool, KVCPropertyTypeBool>::KVCTypedProperty;
    void SetBoolValue(KTAVObject* object, bool value) override { this->Store(object, value); }
    bool GetBoolValue(KTAVObject* object) override { return this->Load(object); }
};

template <class T>
class KVCDataProperty
    : public KVCTypedProperty<T, std::vector<uint8_t>, const std::vector<uint8_t>&, KVCPropertyTypeData> {
public:
    using KVCTypedProperty<T, std::vector<uint8_t>, const std::vector<uint8_t>&,
                           KVCPropertyTypeData>::KVCTypedProperty;
    void SetDataValue(KTAVObject* object, const std::vector<uint8_t>& value) override
    {
        this->Store(object, value);
    }
    // The bytes are returned by value, so the caller may change its result without touching the
    // object.
    std::vector<uint8_t> GetDataValue(KTAVObject* object) override { return this->Load(object); }
};
