/*
 * Passes each change, with the stored context, to the callback if one is set.
 */
#include "engine/core/KVObserverDelegate.h"

void KVObserverDelegate::UpdateObserver(const std::string& key, KTAVPropertyKVPair pair, KVCProperty* property)
{
    if (mCallbackLambda)
        mCallbackLambda(mCallbackContext, key, std::move(pair), property);
}
