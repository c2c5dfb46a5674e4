/*
 * Makes video format descriptions and reads them back through C-style functions. The H.264 and
 * HEVC creators share Create, which checks the input and copies the sets, and their readers share
 * GetParameterSet; the wrappers add just the codec and, for creation, the least number of sets.
 * The codec stored at creation decides which reader accepts a description. Creators test the
 * output pointer first and set it to null before the other checks, so a refused call leaves null
 * there. A new object belongs to the caller, who releases it with CFRelease.
 */
#include "platform/coremedia/CMFormatDescription.h"

#include "platform/coremedia/CMFormatDescriptionObject.h"

#include <new>

namespace {

constexpr CMVideoCodecType kH264 = 0x61766331; // 'avc1'
constexpr CMVideoCodecType kHEVC = 0x68766331; // 'hvc1'

// Stores copies of the sets, so the caller may free its arrays once this returns. The count has a
// lower limit but no upper one, and extra sets are kept in the order given. The bytes are not
// parsed, so passing the sets in the expected order is up to the caller.
OSStatus Create(CMVideoCodecType codec, size_t minimumCount, size_t count, const uint8_t* const* pointers,
                const size_t* sizes, int nalUnitHeaderLength, CMFormatDescriptionRef* out)
{
    // Tested apart from the other arguments because the next step already writes through out.
    if (out == nullptr)
        return kCMFormatDescriptionError_InvalidParameter;
    *out = nullptr;
    // Header lengths 1, 2 and 4 pass; 3 is refused like 0 and 5.
    if (count < minimumCount || pointers == nullptr || sizes == nullptr ||
        (nalUnitHeaderLength != 1 && nalUnitHeaderLength != 2 && nalUnitHeaderLength != 4))
        return kCMFormatDescriptionError_InvalidParameter;
    std::vector<CMFormatDescriptionObject::Bytes> sets;
    for (size_t i = 0; i < count; ++i) {
        // One null or empty set refuses the whole call. The sets copied so far go away with the
        // local vector, and *out is still null.
        if (pointers[i] == nullptr || sizes[i] == 0)
            return kCMFormatDescriptionError_InvalidParameter;
        sets.emplace_back(pointers[i], pointers[i] + sizes[i]);
    }
    *out = new (std::nothrow) CMFormatDescriptionObject(codec, CMVideoDimensions{0, 0}, std::move(sets),
                                                        nalUnitHeaderLength);
    // The nothrow new gives null when the object can't be allocated, and that null becomes the
    // error code here.
    return *out != nullptr ? 0 : kCMFormatDescriptionError_AllocationFailed;
}

// Answers the count, the header length and one set in a single call. A description of another
// codec is refused before an output is touched, so HEVC sets can't be read as H.264 ones.
OSStatus GetParameterSet(CMFormatDescriptionRef description, CMVideoCodecType codec, size_t index,
                         const uint8_t** pointerOut, size_t* sizeOut, size_t* countOut, int* lengthOut)
{
    if (description == nullptr || description->GetCodec() != codec)
        return kCMFormatDescriptionError_InvalidParameter;
    const auto& sets = description->GetParameterSets();
    // Count and length are stored before the index is checked, so they are filled in even when the
    // index is refused: with 2 sets, index 5 returns the error and still reports a count of 2.
    if (countOut != nullptr)
        *countOut = sets.size();
    if (lengthOut != nullptr)
        *lengthOut = description->GetNalUnitHeaderLength();
    if (pointerOut == nullptr && sizeOut == nullptr)
        return 0;
    // With 3 sets the valid indexes are 0 to 2. A description from CMVideoFormatDescriptionCreate
    // has no sets, so even index 0 fails.
    if (index >= sets.size())
        return kCMFormatDescriptionError_InvalidParameter;
    // Points into the description's own storage, with no copy and no retain: the caller has to
    // keep the description alive while it reads the bytes.
    if (pointerOut != nullptr)
        *pointerOut = sets[index].data();
    if (sizeOut != nullptr)
        *sizeOut = sets[index].size();
    return 0;
}

} // namespace

CFTypeID CMFormatDescriptionGetTypeID()
{
    // Has to differ from other type IDs, such as 302 for sample buffers, or a type check could not
    // tell the objects apart.
    return 301;
}

FourCharCode CMFormatDescriptionGetMediaSubType(CMFormatDescriptionRef description)
{
    return description != nullptr ? description->GetCodec() : 0;
}

CMVideoDimensions CMVideoFormatDescriptionGetDimensions(CMVideoFormatDescriptionRef description)
{
    return description != nullptr ? description->GetDimensions() : CMVideoDimensions{0, 0};
}

OSStatus CMVideoFormatDescriptionCreate(CFAllocatorRef, CMVideoCodecType codecType, int32_t width, int32_t height,
                                        CFDictionaryRef, CMVideoFormatDescriptionRef* formatDescriptionOut)
{
    if (formatDescriptionOut == nullptr)
        return kCMFormatDescriptionError_InvalidParameter;
    *formatDescriptionOut = nullptr;
    // Zero is accepted for either side; just negative values are refused.
    if (width < 0 || height < 0)
        return kCMFormatDescriptionError_InvalidParameter;
    *formatDescriptionOut =
        new (std::nothrow) CMFormatDescriptionObject(codecType, CMVideoDimensions{width, height}, {}, 0);
    return *formatDescriptionOut != nullptr ? 0 : kCMFormatDescriptionError_AllocationFailed;
}

OSStatus CMVideoFormatDescriptionCreateFromH264ParameterSets(CFAllocatorRef, size_t parameterSetCount,
                                                             const uint8_t* const* parameterSetPointers,
                                                             const size_t* parameterSetSizes,
                                                             int nalUnitHeaderLength,
                                                             CMFormatDescriptionRef* formatDescriptionOut)
{
    return Create(kH264, 2, parameterSetCount, parameterSetPointers, parameterSetSizes, nalUnitHeaderLength,
                  formatDescriptionOut);
}

OSStatus CMVideoFormatDescriptionCreateFromHEVCParameterSets(CFAllocatorRef, size_t parameterSetCount,
                                                             const uint8_t* const* parameterSetPointers,
                                                             const size_t* parameterSetSizes,
                                                             int nalUnitHeaderLength, CFDictionaryRef,
                                                             CMFormatDescriptionRef* formatDescriptionOut)
{
    return Create(kHEVC, 3, parameterSetCount, parameterSetPointers, parameterSetSizes, nalUnitHeaderLength,
                  formatDescriptionOut);
}

OSStatus CMVideoFormatDescriptionGetH264ParameterSetAtIndex(CMFormatDescriptionRef description,
                                                            size_t parameterSetIndex,
                                                            const uint8_t** parameterSetPointerOut,
                                                            size_t* parameterSetSizeOut,
                                                            size_t* parameterSetCountOut,
                                                            int* nalUnitHeaderLengthOut)
{
    return GetParameterSet(description, kH264, parameterSetIndex, parameterSetPointerOut, parameterSetSizeOut,
                           parameterSetCountOut, nalUnitHeaderLengthOut);
}

OSStatus CMVideoFormatDescriptionGetHEVCParameterSetAtIndex(CMFormatDescriptionRef description,
                                                            size_t parameterSetIndex,
                                                            const uint8_t** parameterSetPointerOut,
                                                            size_t* parameterSetSizeOut,
                                                            size_t* parameterSetCountOut,
                                                            int* nalUnitHeaderLengthOut)
{
    return GetParameterSet(description, kHEVC, parameterSetIndex, parameterSetPointerOut, parameterSetSizeOut,
                           parameterSetCountOut, nalUnitHeaderLengthOut);
}

bool CMFormatDescriptionEqual(CMFormatDescriptionRef a, CMFormatDescriptionRef b)
{
    // Null equals nothing, not even another null. The pointer test settles the case of one and the
    // same object without comparing its sets.
    return a != nullptr && b != nullptr && (a == b || a->Equals(*b));
}
