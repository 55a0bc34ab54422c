#include "platform/address_book/address_book.h"

#include <mutex>

#include "platform/address_book/address_book_testing.h"
#include "platform/log/platform_log.h"

namespace {

struct Book {
    std::mutex lock;
    std::vector<AddressBookEntry> people;
    bool failPictures = false;
};

Book& State()
{
    static Book b;
    return b;
}

const AddressBookEntry* Find(const std::string& uniqueId)
{
    for (const AddressBookEntry& e : State().people)
        if (e.uniqueId == uniqueId) return &e;
    return nullptr;
}

// A record reads the book when asked, as the system's records do.
class Person : public IABPerson {
public:
    explicit Person(std::string id) : id(std::move(id)) {}
    std::string UniqueId() override { return id; }
    bool ImageData(std::optional<std::vector<uint8_t>>* picture) override
    {
        std::lock_guard<std::mutex> g(State().lock);
        if (State().failPictures) {
            PlatformLog("Address book failed reading the picture of %s", id.c_str());
            return false;
        }
        const AddressBookEntry* e = Find(id);
        *picture = e ? e->picture : std::nullopt;
        return true;
    }

private:
    std::string id;
};

class LinuxAddressBook : public IABAddressBook {
public:
    std::shared_ptr<IABPerson> RecordForUniqueId(const std::string& uniqueId) override
    {
        std::lock_guard<std::mutex> g(State().lock);
        if (!Find(uniqueId)) return nullptr;
        return std::make_shared<Person>(uniqueId);
    }
};

}  // namespace

IABAddressBook* PlatformSharedAddressBook()
{
    static LinuxAddressBook book;
    return &book;
}

void AddressBookSetPeople(const std::vector<AddressBookEntry>& people)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().people = people;
}

void AddressBookFailPictures(bool fail)
{
    std::lock_guard<std::mutex> g(State().lock);
    State().failPictures = fail;
}

void AddressBookReset()
{
    std::lock_guard<std::mutex> g(State().lock);
    State().people.clear();
    State().failPictures = false;
}
