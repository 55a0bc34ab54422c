// Response heads of Python's http.server on loopback, fed whole, byte by byte and split at
// every offset.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sdk/common/http/httplib_parser.h"

using namespace HTTPLib;

namespace {

class PythonServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path() / ("hublio-http-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "hello.txt") << "hello, world\n";
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                   dir.c_str(), (char*)nullptr);
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[256] = {};
        ASSERT_NE(fgets(line, sizeof(line), f), nullptr) << "python3 http.server did not start";
        fclose(f);
        const char* at = strstr(line, " port ");
        ASSERT_NE(at, nullptr) << line;
        port = atoi(at + 6);
        ASSERT_GT(port, 0);
    }

    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::filesystem::remove_all(dir);
    }

    std::string Exchange(const std::string& request)
    {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_port = htons((uint16_t)port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (connect(s, (sockaddr*)&a, sizeof(a)) == 0 && send(s, request.data(), request.size(), 0) == (ssize_t)request.size()) {
            char buf[4096];
            for (ssize_t n; (n = recv(s, buf, sizeof(buf), 0)) > 0;) answer.append(buf, (size_t)n);
        }
        close(s);
        return answer;
    }

    std::filesystem::path dir;
    pid_t pid = -1;
    int port = 0;
};

struct Expect {
    const char* request;
    int code;
    const char* text;
    bool head;
};

void Check(const std::string& answer, const Expect& e)
{
    size_t headLen = answer.find("\r\n\r\n");
    ASSERT_NE(headLen, std::string::npos) << e.request;
    headLen += 4;
    for (size_t cut = 0; cut <= answer.size(); cut++) {
        HTTPParser p;
        size_t used = p.ReadRequestLine((const byte*)answer.data(), cut, nullptr);
        if (cut < headLen) {
            ASSERT_EQ(used, cut);
            ASSERT_EQ(p.result, HTTPParser::RESULT_MORE);
            used += p.ReadRequestLine((const byte*)answer.data() + cut, answer.size() - cut, nullptr);
        }
        ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE) << e.request << " cut " << cut;
        ASSERT_EQ(used, headLen);
        EXPECT_EQ(p.status->code, e.code);
        EXPECT_STREQ(p.status->text, e.text);
        EXPECT_EQ(p.version, 0x100);
        ASSERT_NE(p.FindField("server"), nullptr);
        EXPECT_EQ(std::string(p.FindField("server")->values[0]).rfind("SimpleHTTP/", 0), 0u);
        ASSERT_NE(p.FindField("Content-Type"), nullptr);
        EXPECT_STREQ(p.contentType, p.FindField("Content-Type")->values[0]);
        if (!e.head) { EXPECT_EQ(p.contentLength, answer.size() - headLen); }
        EXPECT_FALSE(p.IsChunked());
    }
    HTTPParser bytes;
    for (size_t i = 0; i < headLen; i++) bytes.ReadRequestLine((const byte*)&answer[i], 1, nullptr);
    EXPECT_EQ(bytes.result, HTTPParser::RESULT_COMPLETE);
}

} // namespace

TEST_F(PythonServer, HeadsOfRealResponses)
{
    const Expect cases[] = {
        {"GET /hello.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "200 OK", false},
        {"HEAD /hello.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "200 OK", true},
        {"GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "200 OK", false},
        {"GET /missing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404, "404 Not Found", false},
        {"GET /hello.txt/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 404, "404 Not Found", false},
        {"PUT / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 501, "501 Not Implemented", false},
    };
    for (const Expect& e : cases) Check(Exchange(e.request), e);
    // A redirect of a folder without its slash carries the new location.
    std::filesystem::create_directories(dir / "sub");
    std::string answer = Exchange("GET /sub HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    HTTPParser p;
    p.ReadRequestLine((const byte*)answer.data(), answer.size(), nullptr);
    ASSERT_EQ(p.result, HTTPParser::RESULT_COMPLETE);
    EXPECT_EQ(p.status->code, 301);
    ASSERT_NE(p.FindField("Location"), nullptr);
    EXPECT_STREQ(p.FindField("location")->values[0], "/sub/");
}
