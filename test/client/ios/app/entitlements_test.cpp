// The push environment from the entitlements among the bundle's resources: only a string entry
// "aps-environment" of the top dictionary that says "development" counts.
#include "client/ios/app/entitlements.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string Plist(const std::string& entries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

TEST(Entitlements, PushEnvironment)
{
    char dirTemplate[] = "/tmp/hublio-bundle-XXXXXX";
    ASSERT_NE(mkdtemp(dirTemplate), nullptr);
    const std::string dir = dirTemplate;
    setenv("HUBLIO_BUNDLE_RESOURCES", dir.c_str(), 1);
    struct Case {
        const char* what;
        std::string file;  // empty: no file
        bool development;
        std::string value;
    } cases[] = {
        {"development", Plist("  <key>com.apple.security.app-sandbox</key>\n  <true/>\n"
                              "  <key>aps-environment</key>\n  <string>development</string>\n"),
         true, "development"},
        {"production", Plist("<key>aps-environment</key><string>production</string>"), false, "production"},
        {"no file", "", false, ""},
        {"no such entry", Plist("<key>com.apple.security.app-sandbox</key><true/>"), false, ""},
        {"a value that is no string", Plist("<key>aps-environment</key><true/><string>development</string>"), false, ""},
        {"a key in a nested dictionary", Plist("<key>x</key><dict><key>aps-environment</key><string>development</string></dict>"),
         false, ""},
        {"not a property list", "<html>development</html>", false, ""},
        {"cut off", Plist("<key>aps-environment</key><string>development</string>").substr(0, 200), false, ""},
        {"too large", Plist(std::string(70000, ' ') + "<key>aps-environment</key><string>development</string>"), false,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir + "/entitlements.plist");
        if (!c.file.empty()) std::ofstream(dir + "/entitlements.plist") << c.file;
        EXPECT_EQ(EntitlementString("aps-environment"), c.value);
        EXPECT_EQ(EntitlementsPushDevelopment(), c.development);
    }
    unsetenv("HUBLIO_BUNDLE_RESOURCES");
    std::filesystem::remove_all(dir);
}

}  // namespace
