// Answers to a 401: the choice among NTLM, Digest and Basic, and the request sent again with
// its Authorization field.
#include <cstring>

#include "sdk/common/http/http_auth.h"
#include "sdk/common/http/http_client_impl.h"
#include "sdk/common/http/http_ntlm.h"
#include "sdk/common/http/httplib_builder.h"

// ntlmStarted: the challenge answers an NTLM negotiation.
void HTTPClient::Authenticate(bool ntlmStarted)
{
    if (authAttempted || userName.empty() || password.empty()) {
        Fail(HTTP_AUTHENTICATION_FAILED);
        return;
    }
    authAttempted = true;
    if (ntlmStarted) {
        AuthenticateNTLM(true);
        return;
    }
    switch (HTTPChooseAuthScheme(HTTPOfferedAuthSchemes(parser), authMethods)) {
    case HTTP_AUTH_NTLM: AuthenticateNTLM(false); return;
    case HTTP_AUTH_DIGEST: AuthenticateDigest(); return;
    case HTTP_AUTH_BASIC: AuthenticateBasic(); return;
    default: Fail(HTTP_AUTHENTICATION_FAILED); return;
    }
}

void HTTPClient::SendAuthenticated(const std::string& authorization)
{
    BuildRequestHeader();
    if (!authorization.empty()) header->AddField("Authorization", authorization.c_str());
    state.Move(HTTPClientState::Connected);
    DoSend(parkedBody, parkedBodyLen);
}

void HTTPClient::AuthenticateBasic()
{
    SendAuthenticated(HTTPBasicCredentials(userName.c_str(), password.c_str()));
}

void HTTPClient::AuthenticateDigest()
{
    digest.ReadChallenge(parser);
    // Sending adds the Digest field, as to every later request of the connection.
    SendAuthenticated(std::string());
}

void HTTPClient::DigestAuthorization()
{
    std::string value = digest.Authorization(MethodName(), resourceName.c_str(), userName.c_str(), password.c_str());
    Log("DigestAuthorization method:%s", MethodName());
    header->AddField("Authorization", value.c_str());
}

void HTTPClient::AuthenticateNTLM(bool challenged)
{
    BuildRequestHeader();
    authorizationComplete = false;
    if (!challenged) {
        // Negotiate; the challenge comes back on the same connection.
        header->AddField("Authorization", HTTPNTLMNegotiate().c_str());
        bodyWithheld = false;
        state.Move(HTTPClientState::Ntlm);
        DoSend(parkedBody, parkedBodyLen);
        authAttempted = false;
        ReceiveHead();
        return;
    }
    std::string value, error;
    const char* challenge = HTTPAuthChallenge(parser, "WWW-Authenticate", "NTLM");
    bool built = false;
    if (!challenge || strlen(challenge) <= 4) {
        Log("GetNTLMType3Message didn't receive Type 2 message");
    }
    else if (!(built = HTTPNTLMAuthenticate(challenge, userName.c_str(), password.c_str(), &value, &error))) {
        Log("GetNTLMType3Message failed: %s", error.c_str());
    }
    if (!built) {
        InstanceLogPrintf(log, HTTP_CLIENT_LOG_FLAG, "HTTPClient::AuthenticateNTLM(): Critical error while authenticating via NTLM.");
        FreeParkedBody();
        Fail(HTTP_FAILURE);
        return;
    }
    header->AddField("Authorization", value.c_str());
    authorizationComplete = true;
    state.Move(HTTPClientState::Connected);
    DoSend(parkedBody, parkedBodyLen);
    FreeParkedBody();
}
