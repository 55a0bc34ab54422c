#pragma once
// The Plantronics provider's log texts of the SDK's values; empty for a value outside a table.
const char* PlantronicsDeviceStateName(int state);
const char* PlantronicsEventKindName(int kind);
// Result codes of the session manager and the session, of the call command, of a device.
const char* PlantronicsSessionCodeText(int code);
const char* PlantronicsCallCommandCodeText(int code);
const char* PlantronicsDeviceCodeText(int code);
