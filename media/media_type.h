#pragma once
// The media types. Records, the media interfaces' calls and messages carry a media type as an
// int32 of these values; our own code keeps the enum and converts where it meets them. A value
// outside the four stays what it is: it has no name and no coders.
#include "sdk/common/base/types.h"

enum class MediaType : i32 { Audio = 0, Video = 1, Video2 = 2, AppSharing = 3 };

constexpr i32 ToInt(MediaType type) { return static_cast<i32>(type); }
// Every int32 converts (the enum's underlying type is fixed).
constexpr MediaType ToMediaType(i32 value) { return static_cast<MediaType>(value); }

// Both video kinds: the video coders, endpoint and rtcp-mux key.
constexpr bool IsVideo(MediaType type) { return type == MediaType::Video || type == MediaType::Video2; }
// Audio and the first video kind have an RTCP component and send reports.
constexpr bool HasRtcp(MediaType type) { return type == MediaType::Audio || type == MediaType::Video; }
