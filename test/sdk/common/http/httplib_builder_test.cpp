#include "sdk/common/http/httplib_builder.h"

#include <gtest/gtest.h>

#include <string>

using namespace HTTPLib;

TEST(HTTPHeaderBuilderTest, EveryCallLeavesACompleteHead)
{
    HTTPHeaderBuilder b;
    EXPECT_EQ(b.capacity, 1024u);
    b.SetRequestLine(4, "/upload/x.pcap");
    EXPECT_EQ(std::string(b.buffer, b.length), "PUT /upload/x.pcap HTTP/1.1\r\n\r\n");
    b.AddField("Host", "example.com");
    b.AddContentType("application/octet-stream");
    b.AddContentLength(4294967296ull);
    b.AddLine("Transfer-Encoding: chunked");
    const std::string head = "PUT /upload/x.pcap HTTP/1.1\r\nHost: example.com\r\n"
                             "Content-Type: application/octet-stream\r\nContent-Length: 4294967296\r\n"
                             "Transfer-Encoding: chunked\r\n\r\n";
    EXPECT_EQ(std::string(b.buffer, b.length), head);
    EXPECT_EQ(b.buffer[b.length], 0);

    // A new request line starts a new head.
    b.minorVersion = 0;
    b.SetRequestLine(99, "/");
    EXPECT_EQ(std::string(b.buffer, b.length), "NONE / HTTP/1.0\r\n\r\n");
    b.SetRequestLine(17, "/p");
    EXPECT_EQ(std::string(b.buffer, b.length), "PATCH /p HTTP/1.0\r\n\r\n");
}

TEST(HTTPHeaderBuilderTest, GrowsInMultiplesOf512)
{
    HTTPHeaderBuilder b;
    b.SetRequestLine(1, "/");
    std::string expected = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 40; i++) {
        std::string value(50 + i, 'v');
        b.AddField("X-Field", value.c_str());
        expected += "X-Field: " + value + "\r\n";
        EXPECT_EQ(b.capacity % 512, 0u);
        EXPECT_LT(b.length, b.capacity);
    }
    EXPECT_GT(b.capacity, 1024u);
    EXPECT_EQ(std::string(b.buffer, b.length), expected + "\r\n");
}
