#pragma once
// The URL schemes of the application bundle (its URL-type declarations) and the configuration
// host whose links carry commands for the core.

constexpr const char* startScheme = "hublio-start";         // brings the application to the front
constexpr const char* applicationScheme = "hublio";         // links with commands for the core
constexpr const char* restartScheme = "hublio-restart";     // the system starts the application again
constexpr const char* mobileStartScheme = "hublio-mobile";  // the restart page sends the browser here
constexpr const char* makerTelScheme = "hubliotel";
constexpr const char* makerSipScheme = "hubliosip";
constexpr const char* makerChatScheme = "hublioim";
constexpr const char* configurationHost = "config.hublio.org";
