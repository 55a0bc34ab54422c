#pragma once
// The user's address book: people found by their unique id, each with a picture or none.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class IABPerson {
public:
    virtual std::string UniqueId() = 0;
    // The stored picture's bytes (any image format); no value when the person has none. False
    // when the book fails instead of answering (it raises there); picture is then untouched.
    virtual bool ImageData(std::optional<std::vector<uint8_t>>* picture) = 0;

    virtual ~IABPerson() = default;
};

class IABAddressBook {
public:
    // Null when nobody has that id. The record stays usable when the person is later removed.
    virtual std::shared_ptr<IABPerson> RecordForUniqueId(const std::string& uniqueId) = 0;

protected:
    ~IABAddressBook() = default;
};

IABAddressBook* PlatformSharedAddressBook();
