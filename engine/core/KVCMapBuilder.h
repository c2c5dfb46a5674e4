#pragma once

#include "engine/core/KVCMap.h"
#include "engine/core/KVCTypedProperty.h"
#include "engine/core/KVOProperty.h"

#include <cstdint>
#include <string>
#include <vector>

// Builds the property map of class T: the base class's entries first, then
// T's own declarations in order, a name already declared by the base
// replacing its entry in this map only. The properties live until the
// process ends. A class's map function keeps the result in a function-local
// static, so it is built in one step on first use:
//
//   const KVCMap* KTAVThing::GetPropertyList()
//   {
//       static const KVCMap* map = KVCMapBuilder<KTAVThing>(KTAVObject::GetPropertyList())
//           .Int(kKTAVPropDeviceIndex, KVCPropertyAccessReadWrite, &KTAVThing::SetIndex, &KTAVThing::GetIndex)
//           .Build();
//       return map;
//   }
template <class T>
class KVCMapBuilder {
public:
    explicit KVCMapBuilder(const KVCMap* base)
    {
        if (base != nullptr)
            mMap = *base;
    }

    KVCMapBuilder& Int(const std::string& name, KVCPropertyAccess access, void (T::*setter)(int64_t),
                       int64_t (T::*getter)() const)
    {
        return Add(new KVCIntProperty<T>(name, Writable(access), Readable(access), setter, getter));
    }
    KVCMapBuilder& Double(const std::string& name, KVCPropertyAccess access, void (T::*setter)(double),
                          double (T::*getter)() const)
    {
        return Add(new KVCDoubleProperty<T>(name, Writable(access), Readable(access), setter, getter));
    }
    KVCMapBuilder& String(const std::string& name, KVCPropertyAccess access,
                          void (T::*setter)(const std::string&), std::string (T::*getter)() const)
    {
        return Add(new KVCStringProperty<T>(name, Writable(access), Readable(access), setter, getter));
    }
    KVCMapBuilder& Json(const std::string& name, KVCPropertyAccess access, void (T::*setter)(const std::string&),
                        std::string (T::*getter)() const)
    {
        return Add(new KVCJsonProperty<T>(name, Writable(access), Readable(access), setter, getter));
    }
    KVCMapBuilder& Size(const std::string& name, KVCPropertyAccess access,
                        void (T::*setter)(const KTCSizeInteger&), KTCSizeInteger (T::*getter)() const)
    {
        return Add(new KVCSizeProperty<T>(name, Writable(access), Readable(access), setter, getter));
    }
    KVCMapBuilder& Bool(const std::string& name, KVCPropertyAccess access, void (T::*setter)(bool),
                        bool (T::*getter)() const)
    {
        return Add(new KVCBoolProperty<T>(name, Writable(access), Readable(access), setter, getter));
    }
    KVCMapBuilder& Data(const std::string& name, KVCPropertyAccess access,
                        void (T::*setter)(const std::vector<uint8_t>&), std::vector<uint8_t> (T::*getter)() const)
    {
        return Add(new KVCDataProperty<T>(name, Writable(access), Readable(access), setter, getter));
    }
    // The "Common Observer" pseudo-property, or another observer-only name.
    KVCMapBuilder& Observer(const std::string& name) { return Add(new KVOProperty(name)); }

    // Takes a property made elsewhere; it must live until the process ends.
    KVCMapBuilder& Add(KVCProperty* property)
    {
        mMap[property->GetName()] = property;
        return *this;
    }

    // The finished map, never destroyed, so its properties outlive every
    // object and thread that might still use them at exit.
    const KVCMap* Build() { return new KVCMap(std::move(mMap)); }

private:
    static bool Writable(KVCPropertyAccess access) { return access != KVCPropertyAccessReadOnly; }
    static bool Readable(KVCPropertyAccess access) { return access != KVCPropertyAccessWriteOnly; }

    KVCMap mMap;
};
