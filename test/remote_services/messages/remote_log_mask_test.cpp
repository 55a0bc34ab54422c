#include <gtest/gtest.h>

#include <string>

#include "remote_services/messages/remote_log_mask.h"
#include "test/sdk/common/logged_lines.h"
#include "sdk/common/log/instance_log.h"

namespace {

TEST(RemoteLogMaskTest, SecretValuesAreHidden)
{
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {R"({"turnPassword":"s3cr\"et","x":1})", R"({"turnPassword":"****","x":1})"},
        {R"({"a":{"recordingPassword" : "p","pwd":"q"}})", R"({"a":{"recordingPassword" : "****","pwd":"****"}})"},
        {R"({"ice":[{"pwd":12345},{"pwd":{"k":"v"}},{"pwd":[1,"]",2]}]})", R"({"ice":[{"pwd":"****"},{"pwd":"****"},{"pwd":"****"}]})"},
        {R"({"user":"pwd","pwd2":"keep","PWD":"keep"})", R"({"user":"pwd","pwd2":"keep","PWD":"keep"})"},
        {R"({"note":"\"pwd\":\"inside a string\""})", R"({"note":"\"pwd\":\"inside a string\""})"},
        // Text that does not decode is masked all the same, up to its end.
        {R"({"pwd":"unterminated)", R"({"pwd":"****")"},
        {R"({"pwd":)", R"({"pwd":"****")"},
        {R"("pwd")", R"("pwd")"},
    };
    for (const Case& c : cases) EXPECT_EQ(RemoteMaskSecrets(c.in.data(), c.in.size()), c.out) << c.in;
}

struct Log : IInstanceLog {
    const char* GetAppName() override { return "t"; }
    const char* GetAppDomain() override { return ""; }
};

TEST(RemoteLogMaskTest, LoggedMessageCarriesNoSecret)
{
    Log log;
    log.logFlags = 1;
    LoggedLines lines;
    std::string text = R"({"inf":"IMedia","mt":"Initialize","turnPassword":"hunter2","recordingPassword":"rec0rd"})";
    RemoteLogMessage(&log, 1, "RemoteServices::RecvDll:", text.data(), text.size());
    std::vector<std::string> got = lines.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("RemoteServices::RecvDll:\n {\"inf\":\"IMedia\""), std::string::npos) << got[0];
    EXPECT_EQ(got[0].find("hunter2"), std::string::npos);
    EXPECT_EQ(got[0].find("rec0rd"), std::string::npos);
}

}  // namespace
