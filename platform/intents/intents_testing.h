#pragma once
// Test controls of the intents stand-in.
#include <string>

// Whether the class answers the initialiser (yes at process start).
void IntentsSetInitialiserAnswered(bool answered);
// The error of the next donations (empty: they succeed).
void IntentsSetDonationError(const std::string& error);
int IntentsDonations();
void IntentsReset();
