// Contact pictures read from the address book: present, absent, and a book that fails the read.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "client/ios/app/phone_ios_delegate.h"
#include "platform/address_book/address_book_testing.h"

namespace {

using Picture = std::vector<uint8_t>;

const Picture png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

class DelegateAddressBook : public ::testing::Test {
protected:
    void SetUp() override { AddressBookSetPeople({{"alice", png}, {"bob", std::nullopt}, {"carol", Picture{}}}); }
    void TearDown() override { AddressBookReset(); }
    static std::shared_ptr<IABPerson> Person(const char* id) { return PlatformSharedAddressBook()->RecordForUniqueId(id); }
};

}  // namespace

TEST_F(DelegateAddressBook, PicturesAreCopiedAsStored)
{
    struct Case {
        const char* id;
        std::optional<Picture> picture;
    } cases[] = {
        {"alice", png},
        {"bob", std::nullopt},
        {"carol", Picture{}},  // an empty picture is still one
    };
    for (const Case& c : cases) {
        std::shared_ptr<IABPerson> person = Person(c.id);
        ASSERT_TRUE(person) << c.id;
        EXPECT_EQ(PhoneIosDelegate::ABPersonCopyImageData(person.get()), c.picture) << c.id;
        EXPECT_EQ(PhoneIosDelegate::ABPersonHasImageData(person.get()), c.picture.has_value()) << c.id;
    }
    EXPECT_FALSE(Person("dave"));
    EXPECT_FALSE(PhoneIosDelegate::ABPersonCopyImageData(nullptr));
    EXPECT_FALSE(PhoneIosDelegate::ABPersonHasImageData(nullptr));
}

TEST_F(DelegateAddressBook, AFailingReadGivesNoPicture)
{
    std::shared_ptr<IABPerson> alice = Person("alice");
    AddressBookFailPictures(true);
    EXPECT_FALSE(PhoneIosDelegate::ABPersonCopyImageData(alice.get()));
    EXPECT_FALSE(PhoneIosDelegate::ABPersonHasImageData(alice.get()));
    AddressBookFailPictures(false);
    EXPECT_EQ(PhoneIosDelegate::ABPersonCopyImageData(alice.get()), png) << "the book answers again";
    AddressBookSetPeople({});
    EXPECT_FALSE(PhoneIosDelegate::ABPersonHasImageData(alice.get())) << "a removed person has no picture";
}
