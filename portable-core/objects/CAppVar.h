#pragma once

#include <type_traits>

#include "portable-core/objects/CAppVarHandle.h"

// The typed handle of an app-wide variable of type T. A pointer type lives in
// the datum itself; any other type lives in a heap block whose address the
// datum holds.
template <class T>
class CAppVar : public CAppVarHandle {
public:
    CAppVar(const char* key, CAppVarCallback construct, const char* signature = nullptr)
        : CAppVarHandle(key, construct, &CAppVar::DoDestruct, signature)
    {
    }

    static void DoDestruct(CAppVarDatum& datum)
    {
        if constexpr (!std::is_pointer_v<T>)
            delete datum.GetPointer<T>();
    }

    // The value of a non-pointer variable, or null when it has none.
    T* GetValue()
        requires(!std::is_pointer_v<T>)
    {
        return GetValueSlot()->template GetPointer<T>();
    }
};
