/*
 * Defines the client's virtual destructor out of line, which gives the class's vtable one home.
 */
#include "engine/usb/CReadDataClient.h"

CReadDataClient::~CReadDataClient() = default;
