#pragma once
// The link's own control messages: type-0 frames {"inf":"StaticVirtualChannel","mt":name} (MTU
// adds "value") that the relay driver and both roles of the plug-in write and read.

// The interface of the control messages.
inline constexpr char remoteControlInterface[] = "StaticVirtualChannel";

namespace remote_mt {
inline constexpr char hublioServerConnected[] = "hublioServerConnected";
inline constexpr char hublioServerDisconnected[] = "hublioServerDisconnected";
inline constexpr char hublioDllConnected[] = "hublioDllConnected";
inline constexpr char hublioDllDisconnected[] = "hublioDllDisconnected";
inline constexpr char ClosePlugin[] = "ClosePlugin";
inline constexpr char TimerOnTimeout[] = "TimerOnTimeout";
inline constexpr char MTU[] = "MTU";
}  // namespace remote_mt
