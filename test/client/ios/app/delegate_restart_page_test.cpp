// The restart page as a browser sees it: the workspace opens a loopback URL, the page answers
// once with a refresh to the mobile start scheme and the 177-byte body, taking the next port when
// the first is in use; without a visitor the page gives up after a second and says so.
#include "client/ios/app/phone_ios_delegate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/application/application_testing.h"
#include "platform/log/platform_log.h"
#include "platform/workspace/workspace_testing.h"

namespace {

constexpr int firstPort = 10008;

int Socket(int port, bool listening)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    int r = listening ? bind(s, (const sockaddr*)&a, sizeof a) : connect(s, (const sockaddr*)&a, sizeof a);
    if (r == 0 && listening) r = listen(s, 1);
    if (r == 0) return s;
    close(s);
    return -1;
}

// A browser: waits for the workspace to open the page, asks for it and reads the whole answer.
struct Browser {
    void Visit()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (url.empty() && std::chrono::steady_clock::now() < deadline) {
            std::vector<std::string> opened = WorkspaceTakeOpenedURLs();
            if (!opened.empty()) url = opened[0];
            else std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::string prefix = "http://localhost:";
        if (url.rfind(prefix, 0) != 0) return;
        int s = Socket(std::stoi(url.substr(prefix.size())), false);
        if (s < 0) return;
        const char request[] = "GET / HTTP/1.0\r\n\r\n";
        send(s, request, sizeof request - 1, MSG_NOSIGNAL);
        char buffer[1024];
        ssize_t n;
        while ((n = recv(s, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, (size_t)n);
        close(s);
    }
    std::string url, answer;
};

std::vector<std::string> LogSince(uint64_t from)
{
    std::vector<std::string> lines;
    for (const PlatformLogMessage& m : PlatformLogRead(from)) lines.push_back(m.text);
    return lines;
}

TEST(DelegateRestartPage, TheBrowserIsSentToTheMobileStartScheme)
{
    PlatformAppReset();
    WorkspaceTakeOpenedURLs();
    PhoneIosDelegate delegate{PlatformApp()};
    int taken = Socket(firstPort, true);  // the first port in use (perhaps already by another program)
    Browser browser;
    std::thread visitor([&] { browser.Visit(); });
    delegate.restartViaRedirect();
    visitor.join();
    if (taken >= 0) close(taken);

    ASSERT_EQ(browser.url.rfind("http://localhost:", 0), 0u) << "the workspace opened no page within 10 s";
    EXPECT_GT(std::stoi(browser.url.substr(17)), firstPort) << "the port in use was skipped";
    const std::string body = "<html>\r\n<head>\r\n<meta charset=\"utf-8\"/>\r\n<title>hublio reset</title>\r\n</head>\r\n"
                             "<body>\r\n<h1>hublio reset<br/>Please confirm opening to restart it.</h1>\r\n<p></p>\r\n"
                             "</body>\r\n</html>";
    ASSERT_EQ(body.size(), 177u);
    EXPECT_EQ(browser.answer, "HTTP/1.0 200 OK\r\nRefresh: 0;hublio-mobile:\r\nContent-Type: text/html\r\n"
                              "Content-Length: 177\r\n\r\n" + body);
}

TEST(DelegateRestartPage, WithoutAVisitorThePageGivesUpAfterASecond)
{
    PlatformAppReset();
    WorkspaceTakeOpenedURLs();
    PhoneIosDelegate delegate{PlatformApp()};
    uint64_t from = PlatformLogNextId();
    auto start = std::chrono::steady_clock::now();
    delegate.restartViaRedirect();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(WorkspaceTakeOpenedURLs().size(), 1u);
    std::vector<std::string> lines = LogSince(from);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("Failed accept: ", 0), 0u) << lines[lines.size() - 2];
    EXPECT_EQ(lines.back().rfind("serve_http_redirect failed ", 0), 0u) << lines.back();
}

}  // namespace
