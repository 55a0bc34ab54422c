#pragma once
// Test controls of the user defaults.

// Synchronisations since the last reset.
int UserDefaultsSynchronizations();
// Forgets every value.
void UserDefaultsReset();
