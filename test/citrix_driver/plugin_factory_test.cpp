// The driver bundle found and instantiated as the client does it, through the plug-in mechanism.
#include <gtest/gtest.h>

#include "test/citrix_driver/fake_client_host.h"

namespace {

CFUUIDRef Uuid(const char* text)
{
    CFStringRef s = CFStringCreateWithCString(kCFAllocatorDefault, text, kCFStringEncodingUTF8);
    CFUUIDRef u = CFUUIDCreateFromString(kCFAllocatorDefault, s);
    CFRelease(s);
    return u;
}

HRESULT Query(IcaPlugInObject* o, CFUUIDRef iid, void** out)
{
    return o->interface->QueryInterface(o, CFUUIDGetUUIDBytes(iid), out);
}

class PlugInFactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        instance = CreateDriverInstance();
        ASSERT_NE(instance, nullptr);
        factory = Uuid(driverFactoryUuid);
    }
    void TearDown() override
    {
        CFRelease(factory);
        CFBundleTestingSetInfoDictionary(nullptr);
    }
    IcaPlugInObject* instance = nullptr;
    CFUUIDRef factory = nullptr;
};

TEST_F(PlugInFactoryTest, AnswersOnlyTheIcaPlugInType)
{
    EXPECT_EQ(CFPlugInTestingInstanceCount(factory), 1);
    EXPECT_EQ(instance->interface->Release(instance), 0u);
    EXPECT_EQ(CFPlugInTestingInstanceCount(factory), 0);

    struct Case {
        const char* name;
        CFUUIDRef type;
    } cases[] = {
        {"ICA plug-in interface", kIcaPlugInInterfaceID},
        {"IUnknown", IUnknownUUID},
        {"the type with its last byte changed",
         CFUUIDGetConstantUUIDWithBytes(kCFAllocatorDefault, 0x73, 0xFF, 0x95, 0x7C, 0x44, 0xD1, 0x11, 0xD7, 0xBE,
                                        0x00, 0x00, 0x03, 0x93, 0x63, 0x2E, 0x09)},
        {"no type", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, c.type), nullptr) << c.name;
        EXPECT_EQ(CFPlugInTestingInstanceCount(factory), 0) << c.name;
    }
}

TEST_F(PlugInFactoryTest, InterfacesAndReferenceCounting)
{
    struct Case {
        const char* name;
        CFUUIDRef iid;
        HRESULT result;
    } cases[] = {
        {"ICA plug-in interface", kIcaPlugInInterfaceID, S_OK},
        {"IUnknown", IUnknownUUID, S_OK},
        {"ICA plug-in type", kIcaPlugInTypeID, E_NOINTERFACE},
    };
    ULONG refs = 1;
    for (const Case& c : cases) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(Query(instance, c.iid, &out), c.result) << c.name;
        if (c.result == S_OK) {
            EXPECT_EQ(out, instance) << c.name;
            refs++;
        }
        else {
            EXPECT_EQ(out, nullptr) << c.name;
        }
    }
    EXPECT_EQ(instance->interface->AddRef(instance), refs + 1);
    for (ULONG left = refs; left > 0; left--) {
        EXPECT_EQ(CFPlugInTestingInstanceCount(factory), 1);
        EXPECT_EQ(instance->interface->Release(instance), left);
    }
    // The last release unregisters the instance and releases the factory's UUID, once.
    CFIndex live = CFTestingLiveObjects();
    EXPECT_EQ(instance->interface->Release(instance), 0u);
    EXPECT_EQ(CFPlugInTestingInstanceCount(factory), 0);
    EXPECT_EQ(CFTestingLiveObjects(), live - 1);
}

TEST_F(PlugInFactoryTest, LoadEntryFillsTheDriverTable)
{
    VDDRIVERTABLE table = {};
    PVDLOADPROC load = instance->interface->GetLoadEntry(instance);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load(&table), CLIENT_STATUS_SUCCESS);
    for (void* entry : {(void*)table.open, (void*)table.close, (void*)table.info, (void*)table.poll,
                        (void*)table.queryInformation, (void*)table.setInformation})
        EXPECT_NE(entry, nullptr);
    instance->interface->Release(instance);
}

TEST(PlugInFactoryWithoutDeclaration, AnObjectThatIsNoFactoryInstance)
{
    IcaPlugInObject* first = CreateDriverInstance();  // the library is loaded and its factory known
    ASSERT_NE(first, nullptr);
    CFUUIDRef factory = Uuid(driverFactoryUuid);
    // A main bundle that declares no factories: the object counts for none.
    CFBundleTestingSetInfoDictionary(nullptr);
    CFIndex live = CFTestingLiveObjects();
    auto* o = static_cast<IcaPlugInObject*>(CFPlugInInstanceCreate(kCFAllocatorDefault, factory, kIcaPlugInTypeID));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(CFTestingLiveObjects(), live);
    EXPECT_EQ(CFPlugInTestingInstanceCount(factory), 1);  // the first instance, still held
    EXPECT_EQ(o->interface->Release(o), 0u);
    EXPECT_EQ(CFPlugInTestingInstanceCount(factory), 1);
    first->interface->Release(first);
    EXPECT_EQ(CFPlugInTestingInstanceCount(factory), 0);
    CFRelease(factory);
}

}  // namespace
