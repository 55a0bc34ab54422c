#include "platform/documents/documents_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>

TEST(DocumentsDirectory, OverrideEnvironmentAndDefault)
{
    setenv("HOME", "/home/someone", 1);
    unsetenv("HUBLIO_DOCUMENTS");
    unsetenv("HUBLIO_BUNDLE_ID");
    SetDocumentsDirectory(nullptr);
    EXPECT_EQ(DocumentsDirectory(), "/home/someone/Library/Containers/" HUBLIO_DEFAULT_BUNDLE_ID "/Data/Documents");
    setenv("HUBLIO_BUNDLE_ID", "x.y", 1);
    EXPECT_EQ(DocumentsDirectory(), "/home/someone/Library/Containers/x.y/Data/Documents");
    setenv("HUBLIO_DOCUMENTS", "/tmp/docs//", 1);
    EXPECT_EQ(DocumentsDirectory(), "/tmp/docs");
    SetDocumentsDirectory("/var/a");
    EXPECT_EQ(DocumentsDirectory(), "/var/a");
    SetDocumentsDirectory(nullptr);
}

TEST(DocumentsDirectory, CreatesPrivateDirectories)
{
    char tmpl[] = "/tmp/hublio-docs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::string dir = std::string(tmpl) + "/a/b";
    SetDocumentsDirectory(dir.c_str());
    ASSERT_TRUE(CreateDocumentsDirectory());
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    SetDocumentsDirectory(nullptr);
    std::string cmd = std::string("rm -rf ") + tmpl;
    ASSERT_EQ(system(cmd.c_str()), 0);
}
