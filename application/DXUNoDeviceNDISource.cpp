/*
 * Keeps an NDI sender going with a still placeholder picture. prepare loads the runtime and starts
 * a repeating timer; sendBitmapData stores a picture and sends it at once, and the timer then
 * repeats the stored one through _sendBitmapData.
 */
#include "application/DXUNoDeviceNDISource.h"

#include "engine/core/KTAVTimestamp.h"

DXUNoDeviceNDISource::~DXUNoDeviceNDISource()
{
    if (mSendTimer) {
        mSendTimer->invalidate();
        mSendTimer.reset();
    }
    if (mNdiloader.isLoaded())
        mNdiloader.Unload();
}

bool DXUNoDeviceNDISource::prepare()
{
    if (!mNdiloader.Load().Succeeded())
        return false;
    // The timer gets a weak reference; a strong one would keep the object alive, and the
    // destructor that ends the timer would not run.
    std::weak_ptr<DXUNoDeviceNDISource> weakSelf = std::static_pointer_cast<DXUNoDeviceNDISource>(shared_from_this());
    mSendTimer = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [weakSelf](NSTimer&) {
        if (auto self = weakSelf.lock())
            self->_sendBitmapData();
    });
    return true;
}

bool DXUNoDeviceNDISource::sendBitmapData(const std::vector<uint8_t>& data, CGSize imageSize)
{
    // Passing placeholderData() back in needs no copy. The picture is stored even before loading,
    // so a later tick can send it.
    if (&data != &mPlaceholderData)
        mPlaceholderData = data;
    mPlaceholderSize = imageSize;
    if (!mNdiloader.isLoaded())
        return false;
    return _sendBitmapData();
}

bool DXUNoDeviceNDISource::_sendBitmapData()
{
    if (mPlaceholderData.empty())
        return false;
    const NDIlib_v3* methods = mNdiloader.methods();
    NDIlib_send_instance_t sender = mNdiloader.instance();
    // A timeout of 0 returns the count without waiting for a receiver.
    mNumConnections = uint64_t(int64_t(methods->NDIlib_send_get_no_connections(sender, 0)));

    // Microseconds times 10 give NDI's units of 100 ns: one second is 10,000,000.
    const int64_t timecode = KTAVTimestamp::Now().GetMicroseconds() * 10;
    NDIlib_video_frame_v2_t frame{};
    frame.xres = int(mPlaceholderSize.width);
    frame.yres = int(mPlaceholderSize.height);
    frame.FourCC = NDIlib_FourCC_video_type_BGRA;
    frame.frame_rate_N = 1;
    frame.frame_rate_D = 1;
    frame.picture_aspect_ratio = float(mPlaceholderSize.width / mPlaceholderSize.height);
    frame.frame_format_type = NDIlib_frame_format_type_progressive;
    frame.timecode = timecode;
    frame.p_data = mPlaceholderData.data();
    frame.line_stride_in_bytes = int(mPlaceholderSize.width * 4.0);
    frame.p_metadata = nullptr;
    frame.timestamp = timecode;
    methods->NDIlib_send_send_video_v2(sender, &frame);
    return true;
}

ObjCClass* DXUNoDeviceNDISource::Class()
{
    static ObjCClass* const sClass = ObjCClass::Register("DXUNoDeviceNDISource", nullptr);
    return sClass;
}
