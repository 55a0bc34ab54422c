// Whole files read without blocking: a regular file (also through a link) up to the limit; a
// folder, a FIFO without a writer, a link to an endless device, a file over the limit and a
// missing file are refused at once with their reason.
#include "sdk/common/base/bounded_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class BoundedFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/bounded_file_XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        folder = name;
    }
    void TearDown() override { ASSERT_EQ(system(("rm -rf " + folder).c_str()), 0); }
    std::string Path(const char* name) const { return folder + "/" + name; }
    void Write(const char* name, const std::string& text) { std::ofstream(Path(name), std::ios::binary) << text; }

    std::string folder;
};

TEST_F(BoundedFileTest, ReadsOnlyRegularFilesUpToTheLimit)
{
    Write("ten", "0123456789");
    Write("empty", "");
    Write("eleven", "0123456789a");
    ASSERT_EQ(symlink(Path("ten").c_str(), Path("link").c_str()), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", Path("zero").c_str()), 0);
    struct Case {
        const char* name;
        bool read;
        const char* data;
        int error;
        const char* why;
    } cases[] = {
        {"ten", true, "0123456789", 0, ""},
        {"link", true, "0123456789", 0, ""},
        {"empty", true, "", 0, ""},
        {"eleven", false, "", EFBIG, "larger than 10 bytes"},
        {"folder", false, "", EISDIR, "a folder"},
        {"fifo", false, "", EINVAL, "not a regular file: a FIFO, a device or a socket"},
        {"zero", false, "", EINVAL, "not a regular file: a FIFO, a device or a socket"},
        {"missing", false, "", ENOENT, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "old", why;
        std::vector<unsigned char> bytes{1};
        errno = 0;
        EXPECT_EQ(ReadBoundedFile(Path(c.name), 10, &text, &why), c.read);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(text, c.data);
        EXPECT_EQ(why, c.read ? "" : c.why);
        EXPECT_EQ(ReadBoundedFile(Path(c.name), 10, &bytes), c.read);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.data);
    }
}

}  // namespace
