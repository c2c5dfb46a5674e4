#pragma once

#include <cstdint>
#include <utility>

#include "portable-core/objects/CCountedPtr.h"
#include "portable-core/objects/CrossModuleConstructor.h"

// Builds a T from the arguments with the main executable's constructor
// function and hands it to out. Returns 0, or the failure's result code with
// out unchanged.
template <class T, class... Args>
int32_t SafeNew(CCountedPtr<T>& out, Args&&... args)
{
    CGenericConstructionPars pars;
    CrossModuleConstructor<T, Args...>::_GetExeConstructor()(pars, std::forward<Args>(args)...);
    if (pars.resultCode != 0)
        return static_cast<int32_t>(pars.resultCode);
    out = static_cast<T*>(pars.result);
    return 0;
}

// The same with this module's own constructor function, for classes that have
// no constructor list.
template <class T, class... Args>
int32_t SafeNewLocal(CCountedPtr<T>& out, Args&&... args)
{
    CGenericConstructionPars pars;
    TGenericConstructionLocal<T, Args...>::Construct(pars, std::forward<Args>(args)...);
    if (pars.resultCode != 0)
        return static_cast<int32_t>(pars.resultCode);
    out = static_cast<T*>(pars.result);
    return 0;
}
