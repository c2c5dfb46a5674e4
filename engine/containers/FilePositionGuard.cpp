/*
 * Restores the position at scope exit if reading it had succeeded; a null file is accepted.
 */
#include "engine/containers/FilePositionGuard.h"

FilePositionGuard::FilePositionGuard(KTAVFileInterface* file) : mFile(file) {
    if (mFile) {
        mValid = mFile->GetPosition(&mPosition).Succeeded();
    }
}

FilePositionGuard::~FilePositionGuard() {
    if (mFile && mValid) {
        mFile->Seek(mPosition, 0);
    }
}
