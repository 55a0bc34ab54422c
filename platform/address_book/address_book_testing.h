#pragma once
// Test controls of the address book stand-in.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AddressBookEntry {
    std::string uniqueId;
    std::optional<std::vector<uint8_t>> picture;
};

// Replaces the people of the book (empty at process start).
void AddressBookSetPeople(const std::vector<AddressBookEntry>& people);
// While set, reading a picture fails.
void AddressBookFailPictures(bool fail);
// Back to the state at process start.
void AddressBookReset();
