#pragma once
// The states of the HTTP client and the moves between them.
#include "sdk/common/state/state_machine.h"

// Where the client is: connecting, sending a request, reading an answer, closing. A body being
// read (the user's or one that is dropped) has its framing apart, in HTTPBodyState.
enum class HTTPClientState {
    Offline,
    Resolving,        // the host's or the proxy's name is looked up
    Connecting,       // to the host, or TLS through a tunnel
    ConnectingProxy,  // to the proxy, then its answer to CONNECT
    ConnectTimedOut,  // the connect took too long: its socket closes, another address may follow
    Connected,        // no request under way
    SendingBody,      // the head went out, body parts follow
    WaitingResponse,  // the request went out
    Ntlm,             // the NTLM negotiation went out; its challenge is awaited
    Receiving,        // the accepted answer's body goes to the user
    Draining,         // an answer's body is read and dropped, then the request goes again
    DrainingChallenge,      // ... then the challenge is answered
    DrainingNtlmChallenge,  // ... then the NTLM challenge is answered
    PeerClosed,       // the peer closed; body bytes it sent before still go to the user
    Reconnecting,     // the socket closes, a new connection follows
    ShuttingDown,
    Count,
};

constexpr StateTable<HTTPClientState> httpClientStates = {
    {HTTPClientState::Offline,
     "Offline",
     {HTTPClientState::Resolving, HTTPClientState::Connecting, HTTPClientState::ConnectingProxy,
      HTTPClientState::ShuttingDown}},
    {HTTPClientState::Resolving, "Resolving", {HTTPClientState::Connecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::Connecting,
     "Connecting",
     {HTTPClientState::Resolving, HTTPClientState::ConnectingProxy, HTTPClientState::ConnectTimedOut,
      HTTPClientState::Connected, HTTPClientState::Reconnecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::ConnectingProxy,
     "ConnectingProxy",
     {HTTPClientState::Resolving, HTTPClientState::Connecting, HTTPClientState::Reconnecting,
      HTTPClientState::ShuttingDown}},
    {HTTPClientState::ConnectTimedOut,
     "ConnectTimedOut",
     {HTTPClientState::Resolving, HTTPClientState::Connecting, HTTPClientState::ConnectingProxy,
      HTTPClientState::Reconnecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::Connected,
     "Connected",
     {HTTPClientState::SendingBody, HTTPClientState::Reconnecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::SendingBody,
     "SendingBody",
     {HTTPClientState::WaitingResponse, HTTPClientState::Reconnecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::WaitingResponse,
     "WaitingResponse",
     {HTTPClientState::Connected, HTTPClientState::Ntlm, HTTPClientState::Receiving, HTTPClientState::Draining,
      HTTPClientState::DrainingChallenge, HTTPClientState::Reconnecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::Ntlm,
     "Ntlm",
     {HTTPClientState::Connected, HTTPClientState::Receiving, HTTPClientState::Draining,
      HTTPClientState::DrainingNtlmChallenge, HTTPClientState::Reconnecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::Receiving,
     "Receiving",
     {HTTPClientState::Connected, HTTPClientState::PeerClosed, HTTPClientState::Reconnecting,
      HTTPClientState::ShuttingDown}},
    {HTTPClientState::Draining,
     "Draining",
     {HTTPClientState::Connected, HTTPClientState::Reconnecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::DrainingChallenge,
     "DrainingChallenge",
     {HTTPClientState::Connected, HTTPClientState::Ntlm, HTTPClientState::Reconnecting,
      HTTPClientState::ShuttingDown}},
    {HTTPClientState::DrainingNtlmChallenge,
     "DrainingNtlmChallenge",
     {HTTPClientState::Connected, HTTPClientState::Reconnecting, HTTPClientState::ShuttingDown}},
    {HTTPClientState::PeerClosed,
     "PeerClosed",
     {HTTPClientState::Resolving, HTTPClientState::Connecting, HTTPClientState::ConnectingProxy,
      HTTPClientState::ShuttingDown}},
    {HTTPClientState::Reconnecting,
     "Reconnecting",
     {HTTPClientState::Resolving, HTTPClientState::Connecting, HTTPClientState::ConnectingProxy,
      HTTPClientState::ShuttingDown}},
    {HTTPClientState::ShuttingDown, "ShuttingDown", {HTTPClientState::Offline}},
};

// The framing of the body being read.
enum class HTTPBodyState {
    None,       // no body being read
    Head,       // the head is in, the body not started
    Body,       // a body of known length, or one that runs until the close
    ChunkSize,  // a chunk-size line
    ChunkData,
    ChunkEnd,   // the CR LF after the last chunk
    Count,
};

constexpr StateTable<HTTPBodyState> httpBodyStates = {
    {HTTPBodyState::None, "None", {HTTPBodyState::Head}},
    {HTTPBodyState::Head, "Head", {HTTPBodyState::Body, HTTPBodyState::ChunkSize, HTTPBodyState::None}},
    {HTTPBodyState::Body, "Body", {HTTPBodyState::None}},
    {HTTPBodyState::ChunkSize,
     "ChunkSize",
     {HTTPBodyState::ChunkData, HTTPBodyState::ChunkEnd, HTTPBodyState::None}},
    {HTTPBodyState::ChunkData, "ChunkData", {HTTPBodyState::ChunkSize, HTTPBodyState::None}},
    {HTTPBodyState::ChunkEnd, "ChunkEnd", {HTTPBodyState::None}},
};
