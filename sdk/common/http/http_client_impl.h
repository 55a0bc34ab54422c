#pragma once
// The HTTP client behind IHTTPClient. Its steps are split over files by concern: connecting
// (http_client_connect.cpp), proxy tunnels (http_client_proxy.cpp), the connection's end
// (http_client_shutdown.cpp), sending (http_client_send.cpp), response heads and bodies
// (http_client_receive.cpp, http_client_chunk.cpp) and authentication (http_client_auth.cpp).
#include <string>
#include <vector>

#include "sdk/common/dns/dns.h"
#include "sdk/common/dns/network.h"
#include "sdk/common/http/http_client.h"
#include "sdk/common/http/http_client_states.h"
#include "sdk/common/http/http_digest.h"
#include "sdk/common/log/instance_log.h"
#include "sdk/common/log/log_flags.h"
#include "sdk/common/loop/io_exec.h"
#include "sdk/common/loop/posted_calls.h"
#include "sdk/common/loop/timer.h"
#include "sdk/common/socket/socket.h"

namespace HTTPLib {
class HTTPParser;
class HTTPHeaderBuilder;
}

// Log flag of every line of the client.
constexpr u64 HTTP_CLIENT_LOG_FLAG = LOG_FLAG_HTTP_CLIENT;

// The log the client's sockets write to: the user's log, except that it stays silent while a
// head with credentials is handed to the socket, so that no hex dump shows them.
class HTTPClientSocketLog : public IInstanceLog {
public:
    explicit HTTPClientSocketLog(IInstanceLog* owner) : owner(owner) { Sync(); }
    const char* GetAppName() override { return owner ? owner->GetAppName() : ""; }
    const char* GetAppDomain() override { return owner ? owner->GetAppDomain() : ""; }
    void Sync() { logFlags = owner ? owner->logFlags : 0; }
    void Mute() { logFlags = 0; }

private:
    IInstanceLog* owner;
};

// The whole text is an IP address (brackets allowed).
bool HTTPClientIsAddressText(const char* text);

// A field whose value the log never shows: credentials and cookies.
bool HTTPClientSecretField(const char* name, size_t len);

// The head holds a field with credentials or cookies.
bool HTTPClientHeadHasCredentials(const char* head, size_t len);

class HTTPClient : public IHTTPClient, public USocket, public UDns, public UTimer, private UPostedCalls {
public:
    static constexpr size_t headBufferSize = 1024;
    static constexpr size_t addressBufferSize = 48;
    static constexpr size_t chunkLineSize = 20;
    static constexpr u64 chunkedLength = 0xFFFFFFFFu;
    static constexpr int maxRedirects = 10;

    HTTPClient(IoMux* iomux, ISocketProvider* tcp, ISocketProvider* tls, UHTTPClient* user, IInstanceLog* log, IDns* dns,
               ISocketContext* tlsContext);
    ~HTTPClient() override;

    // IHTTPClient
    void Connect(const char* url, const char* user, const char* pwd, int authMethods) override;
    void Recv(byte* buf, size_t size, bool recvPartial) override;
    void Send(const byte* buf, size_t size, bool last) override;
    void Shutdown() override;
    void Reconnect() override;
    void SetAcceptedResults(int mask) override;
    void SetSendBodyUnauthenticated(bool sendUnauthenticated) override;
    void SetRequestType(int reqType, const char* resourceName, size_t contentLength, const char* contentType) override;
    void SetCustomHeaderField(const char* field, const char* value) override;
    int GetHTTPResult() override;
    int GetResponseCode() override;
    const char* GetResponseCodeDescription() override;
    size_t GetContentLength(bool* chunked) override;
    size_t GetHeaderFieldValueCount(const char* name) override;
    const char* GetHeaderFieldValue(const char* name, size_t index) override;
    bool IsConnected() override;
    void SetUser(UHTTPClient* user) override;
    void SetTimeout(unsigned ms) override;

    // USocket
    void SocketConnectComplete(ISocket* socket) override;
    void SocketShutdown(ISocket* socket, shutdownReason reason) override;
    void SocketSendResult(ISocket* socket) override;
    void SocketRecvResult(ISocket* socket, void* buf, size_t len) override;
    void SocketRecvCanceled(ISocket* socket, void* buf) override {}
    void SocketUpgradeToTLSComplete(ISocket* socket) override;
    // UDns
    void DnsGetHostByNameResult(const char* address, bool isIPv6) override;
    // UTimer
    void TimerOnTimeout(ITimer* timer) override;

private:
    // Connecting (http_client_connect.cpp)
    void StartConnect();
    void ResolveHost();
    void ConnectSocket();
    void Connected();
    void SendConnectRequest();
    void ProxyAnswer();
    bool ConnectFailed();
    char* AddressInUse() { return proxy ? proxyAddr : hostAddr; }
    const char* HostInUse();
    u16 PortInUse();
    void NextProxy();
    void FinishShutdown();
    bool ShutDownInCallback(HTTPClientState before);
    void ArmTimeout();
    void StopTimer();
    void ReceiveHead();

    // Sending (http_client_send.cpp)
    void BuildRequestHeader();
    void DoSend(const byte* data, size_t len);
    void SendToSocket(const void* data, size_t len);
    void SendChunk(const byte* data, size_t len, bool terminate);
    // Every send handed to the socket has been taken: the results owed, or the answer's head.
    void SendsTaken();
    void ParkBody(const byte* data, size_t len);
    void FreeParkedBody();
    bool DeliverOwedSendResults(int count);
    void LogRequestHeader();

    // Receiving (http_client_receive.cpp, http_client_chunk.cpp)
    void ParseRequestAnswer(size_t len);
    void ReadBodyLength();
    void ClassifyResponse();
    void AcceptResult(int cls);
    void Redirect();
    void DrainBody(HTTPClientState then);
    void EndDrain();
    bool Draining() const;
    // Reading a body: the user's, a dropped one, or what the peer sent before its close.
    bool ReadingBody() const;
    void ContinueReceive();
    void StartBody();
    void CopyBody();
    void AskSocket();
    void SocketRecv(byte* buf, size_t len, bool partial);
    void Deliver();
    void RecvDone();
    void StartReadChunk();
    // The size line runs from chunkLine[from] to the CR at chunkLine[cr]; consumed bytes of the
    // pending input belong to it.
    void ChunkLineFound(size_t from, size_t cr, size_t consumed);
    void LastChunk();
    void ChunkEnd(size_t len);
    void Broken(const char* logText);
    void Fail(int why);
    void SetPending(byte* at, size_t count);
    void ReturnUserBuffer();
    void CancelAndShutdown(byte* buf);
    bool HoldsReceivedBody() const;
    void NoteBodyCutShort();
    void FinishAfterSocketClose();
    void LogResponseHeader();

    // Authentication (http_client_auth.cpp)
    void Authenticate(bool ntlmStarted);
    void AuthenticateBasic();
    void AuthenticateDigest();
    void AuthenticateNTLM(bool challenged);
    void SendAuthenticated(const std::string& authorization);
    void DigestAuthorization();

    void Log(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void LogReceived(const byte* buf, size_t len, bool complete);
    const char* MethodName();

    IoMux* iomux;
    IInstanceLog* log;
    UHTTPClient* user;
    HTTPClientSocketLog socketLog;
    ISocketProvider* tcpProvider;
    ISocketProvider* tlsProvider;
    ISocket* socket;
    ISocketContext* tlsContext;
    IDns* dns;
    bool dnsGiven;
    bool hasBody;
    std::vector<std::string> customFields;  // oldest first; sent newest first

    bool connected;
    bool recvPartial;
    bool tls;
    bool chunkedTransfer;
    bool chunkedRequest;
    bool authAttempted;
    bool bodyWithheld;
    bool keepBody;  // the body sent unauthenticated stays parked for a request after a challenge
    bool addressLiteralOrRetried;
    bool proxyAuthAttempted;
    bool socketRecvPending;

    u16 port;
    std::string host;
    char hostAddr[addressBufferSize];
    vstd::list<HTTPProxy>* proxies;
    HTTPProxy* proxy;
    char proxyAddr[addressBufferSize];

    std::string userName;
    std::string password;
    int authMethods;

    int requestType;
    std::string resourceName;
    std::string contentType;
    bool sendBodyUnauthenticated;
    HTTPDigest digest;
    bool authorizationComplete;
    int redirects;

    int lastResult;
    int reason;
    HTTPLib::HTTPParser* parser;
    HTTPLib::HTTPHeaderBuilder* header;
    byte headBuffer[headBufferSize];
    byte* pending;
    size_t pendingCount;
    byte* userBuf;
    size_t userSize;
    byte* parkedBuf;
    size_t parkedSize;
    byte* drainBuf;
    int savedResult;

    StateMachine<HTTPClientState> state;
    StateMachine<HTTPBodyState> body;
    int sendsInFlight;
    int sendResultsOwed;
    // User callbacks running after which the client goes on: a Shutdown inside one without a
    // socket is only noted (ShuttingDown) and finished once the callback has returned.
    int callbackDepth;

    u64 responseContentLength;
    int responseCode;
    std::string responseDescription;
    u64 contentLengthToSend;
    u64 remainingToSend;
    u64 remainingToRecv;
    size_t delivered;
    char chunkLine[chunkLineSize + 1];
    size_t chunkLineLen;
    bool readUntilClose;

    byte* parkedBody;
    size_t parkedBodyLen;
    size_t parkedBodyCapacity;
    std::vector<byte> frame;  // one chunk with its size line and CR LF, sent at once
    bool last;
    int acceptedMask;

    ITimer timer;
    unsigned timeoutMs;

    // What runs from a later pass: receiving continued after IHTTPClient::Recv has returned, and
    // the results of Sends that gave the socket nothing. The user may delete the client in either.
    enum : unsigned { continueReceive, reportSends };
    void PostedCall(unsigned call) override;
    // A shutdown without a socket is reported as a close from a later pass: the caller may be the
    // user, who may delete the client in the report.
    void FinalClose() override;
    PostedCalls posts{iomux, this, {"HTTPClient", this, log, HTTP_CLIENT_LOG_FLAG}};
};
