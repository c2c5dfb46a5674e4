#pragma once

#include "portable-core/sockets/adapters/CSoundForwardPumpSocket.h"
#include "portable-core/sockets/core/CDataForwardPullSocket.h"
#include "portable-core/sockets/core/CDataForwardPumpSocket.h"
#include "portable-core/sockets/core/CDataForwardPushSocket.h"
#include "portable-core/sockets/core/CSoundForwardPullSocket.h"
#include "portable-core/sockets/core/CSoundForwardPushSocket.h"

// What a forward socket base wraps, and which push socket of its kind can
// take a copy of its frames; `kSound` tells the sound forms apart.
template <class Base>
struct TForwardSocketKind;

template <>
struct TForwardSocketKind<CDataForwardPullSocket> {
    using Inner = CDataPullSocket;
    using Push = CDataPushSocket;
    static constexpr bool kSound = false;
};
template <>
struct TForwardSocketKind<CDataForwardPushSocket> {
    using Inner = CDataPushSocket;
    using Push = CDataPushSocket;
    static constexpr bool kSound = false;
};
template <>
struct TForwardSocketKind<CDataForwardPumpSocket> {
    using Inner = CDataPumpSocket;
    using Push = CDataPushSocket;
    static constexpr bool kSound = false;
};
template <>
struct TForwardSocketKind<CSoundForwardPullSocket> {
    using Inner = CSoundPullSocket;
    using Push = CSoundPushSocket;
    static constexpr bool kSound = true;
};
template <>
struct TForwardSocketKind<CSoundForwardPushSocket> {
    using Inner = CSoundPushSocket;
    using Push = CSoundPushSocket;
    static constexpr bool kSound = true;
};
template <>
struct TForwardSocketKind<CSoundForwardPumpSocket> {
    using Inner = CSoundPumpSocket;
    using Push = CSoundPushSocket;
    static constexpr bool kSound = true;
};
