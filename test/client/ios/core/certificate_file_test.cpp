// The certificate files: cert.pem in the data directory, readable by others but writable by the
// user only whatever the umask and an older file said, and the configuration profile of a PEM
// certificate, read only within the given length.
#include "client/ios/core/certificate_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "client/ios/core/data_directory.h"
#include "client/ios/core/ios_main.h"
#include "platform/log/platform_log.h"
#include "platform/main_queue/main_queue.h"
#include "test/sdk/common/loop/loop_fixture.h"

namespace {

class TempDir {
public:
    TempDir()
    {
        char tmpl[] = "/tmp/hublio-cert-XXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf " + path).c_str()); }
    std::string path;
};

std::string Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

bool Logged(uint64_t from, const std::string& text)
{
    for (const PlatformLogMessage& m : PlatformLogRead(from))
        if (m.text.find(text) != std::string::npos) return true;
    return false;
}

class FixCert : public UIosAsyncSignal {
public:
    void IosAsyncSignalHandler(IosAsync* async) override
    {
        while (async->Dequeue()) {}
    }
    void* IosAsyncGetIdObj(int id) override { return this; }
    IosAsyncMethod IosAsyncResolve(const char* selector) override
    {
        return strcmp(selector, "forms_set_forms_property:") ? nullptr : Property;
    }
    static void Property(void* target, IosAsync* a)
    {
        char* key = a->GetString();
        char* value = a->GetString();
        static_cast<FixCert*>(target)->seen.push_back(std::string(key) + "=" + (value ? value : "null"));
        free(key);
        free(value);
    }
    std::vector<std::string> seen;
};

TEST(DataDirectory, HoldsAPathOfAtMost1023Bytes)
{
    std::string longest(dataDirectorySize - 1, 'd');
    EXPECT_TRUE(SetDataDirectory(longest.c_str()));
    EXPECT_FALSE(SetDataDirectory((longest + "d").c_str()));
    EXPECT_EQ(DataDirectory(), longest);
    EXPECT_EQ(PathSeparator(), '/');
}

TEST(CertificateFile, IsWrittenWithMode0644WhateverTheUmaskAndTheOldFile)
{
    TempDir dir;
    ASSERT_TRUE(SetDataDirectory(dir.path.c_str()));
    std::string file = dir.path + "/cert.pem";
    struct Case {
        mode_t umask;
        bool oldFile;
    } cases[] = {{0, false}, {022, false}, {0, true}, {077, true}};
    for (const Case& c : cases) {
        if (c.oldFile) {
            std::ofstream(file) << "an older and longer certificate";
            chmod(file.c_str(), 0666);
        }
        mode_t saved = umask(c.umask);
        EXPECT_TRUE(CertificateFileWrite("PEM", 3));
        umask(saved);
        EXPECT_EQ(ModeOf(file), 0644u) << "umask " << c.umask << " old file " << c.oldFile;
        EXPECT_EQ(Read(file), "PEM");
        unlink(file.c_str());
    }
}

TEST(CertificateFile, FailuresAreLoggedAndWriteNothing)
{
    TempDir dir;
    uint64_t from = PlatformLogNextId();
    ASSERT_TRUE(SetDataDirectory((dir.path + "/missing").c_str()));
    EXPECT_FALSE(CertificateFileWrite("PEM", 3));
    EXPECT_TRUE(Logged(from, "Cannot create file \"" + dir.path + "/missing/cert.pem\""));

    // A link left in the file's place is not followed.
    ASSERT_TRUE(SetDataDirectory(dir.path.c_str()));
    std::string target = dir.path + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), (dir.path + "/cert.pem").c_str()), 0);
    EXPECT_FALSE(CertificateFileWrite("PEM", 3));
    EXPECT_NE(access(target.c_str(), F_OK), 0);

    ASSERT_TRUE(SetDataDirectory(""));
    EXPECT_FALSE(CertificateFileWrite("PEM", 3));
}

class CertificateSlot : public LoopTest {};

TEST_F(CertificateSlot, TellsTheUiTheTextWhetherTheFileWasWrittenOrNot)
{
    TempDir dir;
    ASSERT_TRUE(AsyncQueueInit(&theAsyncQueue, iosAsyncTable, iosAsyncCount));
    FixCert forms;
    IosAsync async(iosAsyncTable, iosAsyncCount, &forms);
    ios_main main(mux);
    for (const std::string& d : {dir.path, dir.path + "/missing"}) {
        ASSERT_TRUE(SetDataDirectory(d.c_str()));
        main.WriteCertificateFile("https://fix", "PEM", 3);
    }
    main.BeforePoll(0);
    PlatformMainQueueDrain();
    EXPECT_EQ(forms.seen, (std::vector<std::string>{"FORMS/FIX-CERT=https://fix", "FORMS/FIX-CERT=https://fix"}));
    EXPECT_EQ(Read(dir.path + "/cert.pem"), "PEM");
}

const std::string pemBody = "\nMIIBszCCAVmgAwIBAgIU\nQk1hY2hpbmU=\n";
const std::string pem = "-----BEGIN CERTIFICATE-----" + pemBody + "-----END CERTIFICATE-----\n";

TEST(CertificateProfile, FramesThePemBodyAndWritesOnlyIntoABufferThatHoldsIt)
{
    std::string text = "issued by the test\n" + pem;
    size_t n = CertificateProfileBuild(nullptr, 0, text.data(), text.size());
    ASSERT_EQ(n, pemBody.size() + 1380);
    std::string out(n + 1, '#');
    EXPECT_EQ(CertificateProfileBuild(&out[0], n - 1, text.data(), text.size()), n);
    EXPECT_EQ(out, std::string(n + 1, '#'));
    EXPECT_EQ(CertificateProfileBuild(&out[0], n, text.data(), text.size()), n);
    EXPECT_EQ(out.back(), '#');
    out.pop_back();
    EXPECT_EQ(out.compare(0, 39, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), 0);
    EXPECT_NE(out.find("<data>" + pemBody + "</data>"), std::string::npos);
    EXPECT_EQ(out.substr(n - 9), "</plist>\n");
}

TEST(CertificateProfile, TextsWithoutACompleteBodyInsideTheirLengthGiveNothing)
{
    struct Case {
        const char* name;
        std::string text;
        size_t len;
    };
    const std::string markup = "-----BEGIN CERTIFICATE-----\nQUJD</data><x>\n-----END CERTIFICATE-----\n";
    const Case cases[] = {
        {"empty", "", 0},
        {"no begin marker", pemBody + "-----END CERTIFICATE-----\n", std::string::npos},
        {"no end marker", "-----BEGIN CERTIFICATE-----" + pemBody, std::string::npos},
        {"end marker past the length", pem, pem.size() - 10},
        {"begin marker cut by the length", pem, 20},
        {"end before begin", "-----END CERTIFICATE-----\n-----BEGIN CERTIFICATE-----\n", std::string::npos},
        {"markup in the body", markup, std::string::npos},
    };
    for (const Case& c : cases) {
        size_t len = c.len == std::string::npos ? c.text.size() : c.len;
        EXPECT_EQ(CertificateProfileBuild(nullptr, 0, c.text.data(), len), 0u) << c.name;
    }
    EXPECT_EQ(CertificateProfileBuild(nullptr, 0, nullptr, 100), 0u);
}

}  // namespace
