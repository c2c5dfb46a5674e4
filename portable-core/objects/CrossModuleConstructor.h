#pragma once

#include "portable-core/objects/AppVarModule.h"
#include "portable-core/objects/CGenericConstructionPars.h"
#include "portable-core/objects/CModuleVar.h"
#include "portable-core/objects/RegistrationKeys.h"
#include "portable-core/objects/TGenericConstructionLocal.h"
#include "portable-core/objects/TSignatureIDString.h"

// The module list ("@CT" with the signature of T and Args) in which every
// module registers its constructor function for T from those argument types,
// so that every module builds T with the main executable's code. Args are the
// types as a construction site deduces them: a literal int is "int", a named
// int "int &", so one constructor may be reached through several lists.
template <class T, class... Args>
class CrossModuleConstructor {
public:
    using ConstructFunction = void (*)(CGenericConstructionPars&, Args&&...);

    // The main executable's constructor function when it registered this
    // signature, else this module's own.
    static ConstructFunction _GetExeConstructor()
    {
        (void)&sRegistrar;
        EnsureRegistered();
        const CAppVarDatum* slot = sModuleCtors.FindValueForModule(GetExeModuleID(), false);
        return reinterpret_cast<ConstructFunction>(static_cast<uintptr_t>(slot->Get()));
    }

    // Stores this module's constructor function into its node.
    static void sModuleCtors_ctm(CAppVarDatum& datum)
    {
        datum.Set(reinterpret_cast<uintptr_t>(&TGenericConstructionLocal<T, Args...>::Construct));
    }

    static CModuleVar& GetModuleList() { return sModuleCtors; }

private:
    static void Register()
    {
        sModuleCtors.Register(kAppVarKeyConstructor, &sModuleCtors_ctm, false, TSignatureIDString<T, Args...>::Get());
    }
    static void Unregister() { sModuleCtors.Unregister(); }

    // Registration runs among the module's static initialisers; a lookup made
    // by an earlier initialiser registers first. After start-up the guard is
    // only read.
    static void EnsureRegistered() { RunGuardedRegistration(sGuard, &Register, &Unregister); }

    struct Registrar {
        Registrar() { EnsureRegistered(); }
    };

    static constinit inline CModuleVar sModuleCtors{};
    static constinit inline unsigned char sGuard = 0;
    static inline Registrar sRegistrar{};
};
