#pragma once
// The states of the UDP, TCP and Unix-domain sockets. Their close (requested, waiting for posted
// results, reported) is kept apart, by PostedCalls.
#include "sdk/common/state/state_machine.h"

enum class SocketState {
    Closed,      // no descriptor
    Opened,      // descriptor open, neither connected nor bound
    Connecting,  // connect() issued, completion not seen yet
    Connected,   // also every accepted socket, and a UDP socket with a fixed peer
    Binding,     // bound, the result posted
    BindDone,
    BindFailed,  // UDP: a failed bind whose result is still posted
    Listening,
    NeedAccept,  // accept() gave a connection that waits for ISocket::Accept
    Count,
};

constexpr StateTable<SocketState> socketStates = {
    {SocketState::Closed, "Closed", {SocketState::Opened, SocketState::Connected}},
    {SocketState::Opened,
     "Opened",
     {SocketState::Connecting, SocketState::Connected, SocketState::Binding, SocketState::BindFailed,
      SocketState::Closed}},
    {SocketState::Connecting, "Connecting", {SocketState::Connected, SocketState::Closed}},
    {SocketState::Connected, "Connected", {SocketState::Closed}},
    {SocketState::Binding,
     "Binding",
     {SocketState::BindDone, SocketState::Listening, SocketState::Connected, SocketState::Closed}},
    {SocketState::BindDone, "BindDone", {SocketState::Listening, SocketState::Connected, SocketState::Closed}},
    {SocketState::BindFailed, "BindFailed", {SocketState::Opened, SocketState::Connected, SocketState::Closed}},
    {SocketState::Listening, "Listening", {SocketState::NeedAccept, SocketState::Closed}},
    {SocketState::NeedAccept, "NeedAccept", {SocketState::Listening, SocketState::Closed}},
};
