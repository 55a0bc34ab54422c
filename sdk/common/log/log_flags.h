#pragma once
// The instance-log flag of each subsystem: an object prints its lines under its subsystem's bit,
// and a log's mask (the services take theirs from the trace-flag registry) selects the bits it
// shows. Subsystems that share a bit share its mask.
#include "sdk/common/base/types.h"

// Runtime foundation.
constexpr u64 LOG_FLAG_FILE_SYSTEM = 0x20;

// Networking.
constexpr u64 LOG_FLAG_DNS = 0x8;
constexpr u64 LOG_FLAG_HTTP_CLIENT = 0x80;
constexpr u64 LOG_FLAG_TLS = 0x400;  // the TLS provider and the TLS socket
constexpr u64 LOG_FLAG_TCP = 0x800;
constexpr u64 LOG_FLAG_UNIX_SOCKET = 0x1000;
constexpr u64 LOG_FLAG_UDP = 0x200000;

// Media transport.
constexpr u64 LOG_FLAG_DTLS = 0x400000;  // the DTLS endpoint and its OpenSSL instance
constexpr u64 LOG_FLAG_MEDIA = 0x800000;  // the session, its channels and their recorder
constexpr u64 LOG_FLAG_CLOSE_SOCKET = 0x1000000;
constexpr u64 LOG_FLAG_ICE = 0x2000000;
constexpr u64 LOG_FLAG_TURN = 0x4000000;
constexpr u64 LOG_FLAG_SCTP = 0x8000000;

// Audio devices: the ringer's device service.
constexpr u64 LOG_FLAG_RINGER = 0x1;

// Service host and the web-client services.
constexpr u64 LOG_FLAG_SERVICES = 0x8000;

// Video: coders, endpoint, service, cameras and recording containers.
constexpr u64 LOG_FLAG_VIDEO = 0x20000000;

// Application sharing: the service, its channels and the picture coding; bit 0, which the
// services' initial mask holds.
constexpr u64 LOG_FLAG_SHARING = 0x1;

// Remote services: the host and the link, with the media session's bit.
constexpr u64 LOG_FLAG_REMOTE_SERVICES = LOG_FLAG_MEDIA;
