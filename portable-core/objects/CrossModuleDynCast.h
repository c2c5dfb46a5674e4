#pragma once

#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CCountedObject.h"
#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/CModuleVar.h"
#include "portable-core/objects/RegistrationKeys.h"
#include "portable-core/objects/TSignatureIDString.h"

// A cast from CCountedObject to T that uses the main executable's type
// information whichever module casts: every module registers its own cast
// in the module list "@DC" with the signature of T, and every cast takes the
// main executable's.
template <class T>
class CrossModuleDynCast {
public:
    using CastFunction = T* (*)(CCountedObject*);

    // The object's T part, or null; takes no reference.
    static T* LocalDynCast(CCountedObject* object) { return object ? dynamic_cast<T*>(object) : nullptr; }

    // The main executable's cast when it registered one for T, else this
    // module's own.
    static CastFunction _GetExeDynCast()
    {
        (void)&sRegistrar;
        EnsureRegistered();
        const CAppVarDatum* slot = sModuleDynCasts.FindValueForModule(GetExeModuleID(), false);
        return reinterpret_cast<CastFunction>(static_cast<uintptr_t>(slot->Get()));
    }

    static void sModuleDynCasts_ctm(CAppVarDatum& datum)
    {
        datum.Set(reinterpret_cast<uintptr_t>(&CrossModuleDynCast::LocalDynCast));
    }

    static CModuleVar& GetModuleList() { return sModuleDynCasts; }

private:
    static void Register()
    {
        sModuleDynCasts.Register(kAppVarKeyDynamicCast, &sModuleDynCasts_ctm, false, TSignatureIDString<T>::Get());
    }
    static void Unregister() { sModuleDynCasts.Unregister(); }
    static void EnsureRegistered() { RunGuardedRegistration(sGuard, &Register, &Unregister); }

    struct Registrar {
        Registrar() { EnsureRegistered(); }
    };

    static constinit inline CModuleVar sModuleDynCasts{};
    static constinit inline unsigned char sGuard = 0;
    static inline Registrar sRegistrar{};
};

// Casts a counted object to T across modules; the result holds its own
// reference and the source is unchanged. Null for null or an object that is
// not a T.
template <class T, class U>
CCountedPtr<T> CrossModuleCast(const CCountedPtr<U>& source)
{
    if (!source)
        return nullptr;
    CCountedObject* base = source.get();
    return CCountedPtr<T>(CrossModuleDynCast<T>::_GetExeDynCast()(base));
}

template <class T>
template <class U>
CCountedPtr<U> CCountedPtr<T>::DynamicCast() const
{
    return CrossModuleCast<U>(*this);
}
