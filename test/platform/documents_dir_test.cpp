#include "platform/documents/documents_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// A Documents folder that another user made, or that others may read, is refused: without HOME
// it lies under /tmp, where anyone can make it first.
TEST(DocumentsDirectory, RefusesAFolderThatIsNotPrivate)
{
    char tmpl[] = "/tmp/hublio-docs-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string base = tmpl;
    const std::string bundle = "test." + base.substr(base.size() - 6);
    struct Case {
        const char* what;
        std::string docs;  // the folder as prepared below; empty: the fallback under /tmp
        mode_t mode;
        bool otherOwner;
        bool link;
        bool accepted;
    } cases[] = {
        {"own and private", base + "/own", 0700, false, false, true},
        {"readable by others", base + "/open", 0755, false, false, false},
        {"writable by the group", base + "/group", 0730, false, false, false},
        {"a link to a private folder", base + "/link", 0700, false, true, false},
        {"another user's", base + "/theirs", 0700, true, false, false},
        {"fallback made by someone else under /tmp", "", 0777, false, false, false},
        {"fallback of another user under /tmp", "", 0700, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherOwner && geteuid() != 0) continue;  // only root can give a folder away
        unsetenv("HUBLIO_DOCUMENTS");
        setenv("HUBLIO_BUNDLE_ID", bundle.c_str(), 1);
        std::string path = c.docs;
        if (path.empty()) {
            unsetenv("HOME");
            SetDocumentsDirectory(nullptr);
            path = DocumentsDirectory();
            ASSERT_EQ(path, "/tmp/Library/Containers/" + bundle + "/Data/Documents");
        } else {
            SetDocumentsDirectory(path.c_str());
        }
        std::string made = c.link ? base + "/target" : path;
        ASSERT_EQ(system(("mkdir -p " + made).c_str()), 0);
        ASSERT_EQ(chmod(made.c_str(), c.mode), 0);
        if (c.link) {
            ASSERT_EQ(symlink(made.c_str(), path.c_str()), 0);
        }
        if (c.otherOwner) {
            ASSERT_EQ(chown(made.c_str(), 65534, 65534), 0);
        }
        EXPECT_EQ(DocumentsDirectoryIsPrivate(), c.accepted);
        EXPECT_EQ(CreateDocumentsDirectory(), c.accepted);
        struct stat st;
        ASSERT_EQ(stat(made.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.mode) << "never widened or narrowed behind the owner's back";
        (void)system(("rm -rf " + made + " " + path + " /tmp/Library/Containers/" + bundle).c_str());
    }
    SetDocumentsDirectory(nullptr);
    unsetenv("HUBLIO_BUNDLE_ID");
    ASSERT_EQ(system(("rm -rf " + base).c_str()), 0);
}
