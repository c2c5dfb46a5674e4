#pragma once

#include <new>
#include <utility>

#include "portable-core/base/NoxResult.h"
#include "portable-core/objects/CGenericConstructionPars.h"

// One module's constructor function for T from the argument types Args (as a
// construction site deduces them). Exceptions become result codes: an int
// code itself (0 becomes "Exception not handled"), std::bad_alloc "Out of
// memory", anything else "Exception not handled".
template <class T, class... Args>
class TGenericConstructionLocal {
public:
    static void Construct(CGenericConstructionPars& pars, Args&&... args)
    {
        pars.result = nullptr;
        try {
            T* object;
            if (pars.placement)
                object = ::new (pars.placement) T(std::forward<Args>(args)...);
            else if (pars.ThrowsOnError())
                object = new T(std::forward<Args>(args)...);  // freed again by the language if T throws
            else
                object = new (std::nothrow) T(std::forward<Args>(args)...);
            pars.result = object;
            pars.resultCode = object ? 0u : static_cast<uint32_t>(kNoxResultOutOfMemory);
        } catch (int code) {
            pars.resultCode = static_cast<uint32_t>(code != 0 ? code : kNoxResultExceptionNotHandled);
            if (pars.ThrowsOnError()) throw;
        } catch (const std::bad_alloc&) {
            pars.resultCode = static_cast<uint32_t>(kNoxResultOutOfMemory);
            if (pars.ThrowsOnError()) throw;
        } catch (...) {
            pars.resultCode = static_cast<uint32_t>(kNoxResultExceptionNotHandled);
            if (pars.ThrowsOnError()) throw;
        }
    }
};
