// The delegate's log switches over the real trace capture: saving switched on and off again
// within 0.1 s starts nothing; a clear asked while saving is off deletes nothing until saving
// runs, whose first pass deletes the trace files before it captures standard error into
// trace.txt; switching off gives standard error back. The e-mail lists config.json (missing or
// not) and the regular crash and trace files of Documents, never what a link or a folder named
// like one would bring in, and no more than the message may carry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "client/ios/app/log_saving.h"
#include "client/ios/app/phone_ios_delegate.h"
#include "platform/application/application_testing.h"
#include "platform/documents/documents_dir.h"
#include "platform/main_queue/main_queue.h"
#include "platform/sharing_service/sharing_service_testing.h"
#include "sdk/common/base/build_number.h"

namespace fs = std::filesystem;

namespace {

class DelegateLogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/delegate-logs-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        root = dir;
        documents = root + "/Documents";
        fs::create_directory(documents);
        fs::permissions(documents, fs::perms::owner_all);
        SetDocumentsDirectory(documents.c_str());
        PlatformAppReset();
        PlatformMainQueueDrain();
        SharingServiceTestingTakeEmails();
    }
    void TearDown() override
    {
        delegate.save_log_(0);
        RunUntil([] { return !LogSavingChainRunning(); }, 10000);
        PlatformAppReset();
        SetDocumentsDirectory(nullptr);
        fs::remove_all(root);
    }

    // Runs the main run loop until done, at most timeoutMs; false on the timeout.
    bool RunUntil(std::function<bool()> done, unsigned timeoutMs)
    {
        IApplication* app = PlatformApp();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        bool reached = false;
        std::function<void()> poll = [&] {
            reached = done();
            if (reached || std::chrono::steady_clock::now() > deadline) app->Terminate();
            else app->PerformAfterDelay(10, poll);
        };
        app->PerformAfterDelay(0, poll);
        app->Run();
        return reached;
    }

    std::string Read(const std::string& name)
    {
        std::ifstream in(documents + "/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(documents + "/" + name) << text; }

    static ino_t StandardErrorInode()
    {
        struct stat st;
        return fstat(STDERR_FILENO, &st) == 0 ? st.st_ino : 0;
    }

    std::string root, documents;
    PhoneIosDelegate delegate{PlatformApp()};
};

}  // namespace

TEST_F(DelegateLogs, SavingDeletesAskedClearsFirstThenCapturesUntilSwitchedOff)
{
    const ino_t ownStandardError = StandardErrorInode();
    Write("trace.txt", "old trace\n");
    Write("trace2.txt", "old rotated trace\n");
    delegate.clearLogs_();
    delegate.save_log_(1);
    delegate.save_log_(0);
    EXPECT_FALSE(RunUntil([] { return LogSavingChainRunning(); }, 300)) << "on and off within 0.1 s starts nothing";
    EXPECT_EQ(Read("trace.txt"), "old trace\n") << "a clear waits for saving";

    delegate.save_log_(1);
    ASSERT_TRUE(RunUntil([this] { return !fs::exists(documents + "/trace2.txt"); }, 5000))
        << "the first pass did not delete the trace files";
    // The pass deletes first and takes standard error after: a line written in between would
    // still go to the console.
    ASSERT_TRUE(RunUntil([&] { return StandardErrorInode() != ownStandardError; }, 5000))
        << "the first pass did not take standard error";
    fprintf(stderr, "captured line\n");
    ASSERT_TRUE(RunUntil([this] { return Read("trace.txt").find("captured line") != std::string::npos; }, 10000))
        << "what standard error got did not reach trace.txt";
    EXPECT_EQ(Read("trace.txt").find("old trace"), std::string::npos);
    EXPECT_NE(StandardErrorInode(), ownStandardError) << "standard error is the capture's pipe while saving";

    delegate.save_log_(0);
    ASSERT_TRUE(RunUntil([] { return !LogSavingChainRunning(); }, 10000)) << "the chain of passes did not end";
    EXPECT_EQ(StandardErrorInode(), ownStandardError) << "standard error given back";
}

TEST_F(DelegateLogs, TheMailCarriesTheLogFilesOfDocumentsOnly)
{
    Write("trace.txt", "t");
    Write("crash-2026-12-17-10_00_00.txt", "report");
    Write("crash-2026-12-17-10_00_00-bin.txt", "raw");
    Write("notes.txt", "not a log");
    fs::create_symlink("/etc/passwd", documents + "/trace-elsewhere.txt");
    fs::create_directory(documents + "/crash-folder");
    delegate.email_logs_();
    std::vector<ComposedEmail> mails = SharingServiceTestingTakeEmails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].body, std::string("Traces for build ") + HUBLIO_BUILD_NUMBER + ". Details of incident: ");
    ASSERT_FALSE(mails[0].attachments.empty());
    EXPECT_EQ(mails[0].attachments[0], documents + "/config.json") << "listed though missing";
    std::vector<std::string> rest(mails[0].attachments.begin() + 1, mails[0].attachments.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ(rest, (std::vector<std::string>{documents + "/crash-2026-12-17-10_00_00-bin.txt",
                                              documents + "/crash-2026-12-17-10_00_00.txt",
                                              documents + "/trace.txt"}));

    // A full message: the count and the size are bounded (large files are sparse here).
    for (int i = 0; i < 45; i++) Write("trace-extra-" + std::to_string(i) + ".txt", "x");
    delegate.email_logs_();
    mails = SharingServiceTestingTakeEmails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].attachments.size(), 40u) << "config.json and 39 log files";
    for (int i = 0; i < 45; i++) fs::remove(documents + "/trace-extra-" + std::to_string(i) + ".txt");
    for (const char* big : {"crash-big-1.txt", "crash-big-2.txt"}) {
        Write(big, "");
        fs::resize_file(documents + "/" + big, 20u << 20);
    }
    delegate.email_logs_();
    mails = SharingServiceTestingTakeEmails();
    ASSERT_EQ(mails.size(), 1u);
    int bigOnes = 0;
    for (const std::string& a : mails[0].attachments) bigOnes += a.find("crash-big-") != std::string::npos;
    EXPECT_EQ(bigOnes, 1) << "the second 20 MiB file would pass the size bound";
}
