#pragma once
// The life of a media session. Initialize runs through the host-PBX lookup and the route probe
// (each may be left out) to the channels' gathering; MediaInitializeComplete makes the session
// Ready. Connect moves on to Connecting (also while the channels still gather), the channels'
// outcomes to Connected or Failed, and a later Connect starts over. Close ends every state in
// Closing; the final clean-up that sends MediaCloseComplete makes it Closed for good.
#include "sdk/common/state/state_machine.h"

enum class MediaState { Idle, Resolving, Probing, Gathering, Ready, Connecting, Connected, Failed, Closing, Closed, Count };

constexpr StateTable<MediaState> mediaStates = {
    {MediaState::Idle, "Idle", {MediaState::Resolving, MediaState::Gathering, MediaState::Closing}},
    {MediaState::Resolving, "Resolving", {MediaState::Probing, MediaState::Gathering, MediaState::Closing}},
    {MediaState::Probing, "Probing", {MediaState::Gathering, MediaState::Closing}},
    {MediaState::Gathering, "Gathering", {MediaState::Ready, MediaState::Connecting, MediaState::Closing}},
    {MediaState::Ready, "Ready", {MediaState::Connecting, MediaState::Closing}},
    {MediaState::Connecting, "Connecting", {MediaState::Connected, MediaState::Failed, MediaState::Closing}},
    {MediaState::Connected, "Connected", {MediaState::Connecting, MediaState::Failed, MediaState::Closing}},
    {MediaState::Failed, "Failed", {MediaState::Connecting, MediaState::Connected, MediaState::Closing}},
    {MediaState::Closing, "Closing", {MediaState::Closed}},
    {MediaState::Closed, "Closed", {}},
};
