#pragma once
// libsrtp2 as the independent SRTP peer of the interop tests and the benchmark.
#include <srtp2/srtp.h>

#include <cstring>
#include <vector>

class LibSrtpPeer {
public:
    // key 16 bytes, salt 14 bytes; tag32 selects AES_CM_128_HMAC_SHA1_32 for RTP (SRTCP keeps
    // the 80-bit tag, as RFC 5764 asks). window: the SRTP replay window (libsrtp2's default is
    // 128; its SRTCP window is always 128).
    LibSrtpPeer(const unsigned char* key, const unsigned char* salt, bool tag32, bool outbound,
                unsigned long window = 1024)
    {
        static bool initialised = srtp_init() == srtp_err_status_ok;
        ok = initialised;
        unsigned char master[30];
        memcpy(master, key, 16);
        memcpy(master + 16, salt, 14);
        srtp_policy_t policy;
        memset(&policy, 0, sizeof(policy));
        if (tag32) srtp_crypto_policy_set_aes_cm_128_hmac_sha1_32(&policy.rtp);
        else srtp_crypto_policy_set_rtp_default(&policy.rtp);
        srtp_crypto_policy_set_rtcp_default(&policy.rtcp);
        policy.ssrc.type = outbound ? ssrc_any_outbound : ssrc_any_inbound;
        policy.key = master;
        policy.window_size = window;
        policy.allow_repeat_tx = 1;
        ok = ok && srtp_create(&session, &policy) == srtp_err_status_ok;
    }
    ~LibSrtpPeer()
    {
        if (ok) srtp_dealloc(session);
    }

    // In place in packet, which grows by the trailer; false on failure.
    bool Protect(std::vector<unsigned char>& packet, bool rtcp = false)
    {
        int len = (int)packet.size();
        packet.resize(packet.size() + SRTP_MAX_TRAILER_LEN + 4);
        srtp_err_status_t r = rtcp ? srtp_protect_rtcp(session, packet.data(), &len) : srtp_protect(session, packet.data(), &len);
        packet.resize((size_t)len);
        return r == srtp_err_status_ok;
    }
    bool Unprotect(std::vector<unsigned char>& packet, bool rtcp = false)
    {
        int len = (int)packet.size();
        srtp_err_status_t r =
            rtcp ? srtp_unprotect_rtcp(session, packet.data(), &len) : srtp_unprotect(session, packet.data(), &len);
        if (r != srtp_err_status_ok) return false;
        packet.resize((size_t)len);
        return true;
    }

    bool ok = false;
    srtp_t session = nullptr;
};
