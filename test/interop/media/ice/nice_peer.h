#pragma once
// A libnice agent in this process on a GLib main context of its own, which the test pumps from
// its loop (Pump, every loop tick); its host address is only the one given.
#include <nice/agent.h>

#include <cstring>
#include <string>

#include "media/ice/ice.h"
#include "test/media/ice/ice_double.h"

class NicePeer {
public:
    // tcp: TCP candidates only (RFC 6544), no UDP ones.
    NicePeer(NiceCompatibility compat, bool controlling, bool lite, const char* addr, bool tcp = false)
    {
        context = g_main_context_new();
        agent = nice_agent_new_full(context, compat, lite ? NICE_AGENT_OPTION_LITE_MODE : NICE_AGENT_OPTION_NONE);
        g_object_set(G_OBJECT(agent), "controlling-mode", controlling, "upnp", FALSE, "ice-tcp", tcp, "ice-udp", !tcp,
                     NULL);
        NiceAddress local;
        nice_address_init(&local);
        nice_address_set_from_string(&local, addr);
        nice_agent_add_local_address(agent, &local);
        g_signal_connect(agent, "candidate-gathering-done", G_CALLBACK(GatheringDone), this);
        g_signal_connect(agent, "component-state-changed", G_CALLBACK(StateChanged), this);
        stream = nice_agent_add_stream(agent, 1);
        nice_agent_attach_recv(agent, stream, 1, context, Received, this);
        nice_agent_gather_candidates(agent, stream);
    }
    ~NicePeer()
    {
        nice_agent_remove_stream(agent, stream);
        g_object_unref(agent);
        Pump();
        g_main_context_unref(context);
    }

    void Pump()
    {
        while (g_main_context_iteration(context, FALSE)) {}
    }

    // The peer's credentials and host candidates as the record our agent connects with.
    void Offer(IceCandidateRecord* r)
    {
        memset(r, 0, sizeof(*r));
        r->rtcpMux = 1;
        gchar *ufrag = nullptr, *pwd = nullptr;
        nice_agent_get_local_credentials(agent, stream, &ufrag, &pwd);
        snprintf(r->usr, sizeof(r->usr), "%s", ufrag ? ufrag : "");
        snprintf(r->pwd, sizeof(r->pwd), "%s", pwd ? pwd : "");
        g_free(ufrag);
        g_free(pwd);
        GSList* list = nice_agent_get_local_candidates(agent, stream, 1);
        for (GSList* i = list; i; i = i->next) {
            NiceCandidate* c = (NiceCandidate*)i->data;
            if (c->type != NICE_CANDIDATE_TYPE_HOST || r->count >= ICE_MAX_CANDIDATES) continue;
            char text[NICE_ADDRESS_STRING_LEN];
            nice_address_to_string(&c->addr, text);
            IceCandidateEntry& e = r->candidates[r->count++];
            memcpy(e.addr, IceAddr(text).b, 16);
            e.rtpPort = (u16)nice_address_get_port(&c->addr);
            e.rtpPriority = c->priority;
            e.type = TypeOf(c->transport);
            snprintf(e.foundation, sizeof(e.foundation), "%s", c->foundation);
        }
        g_slist_free_full(list, (GDestroyNotify)nice_candidate_free);
    }

    // Our record as the peer's remote credentials and candidates; starts its checks.
    void Answer(const IceCandidateRecord& r)
    {
        nice_agent_set_remote_credentials(agent, stream, r.usr, r.pwd);
        GSList* list = nullptr;
        for (int i = 0; i < r.count; i++) {
            NiceCandidate* c = nice_candidate_new(NICE_CANDIDATE_TYPE_HOST);
            c->stream_id = stream;
            c->component_id = 1;
            c->transport = TransportOf(r.candidates[i].type);
            c->priority = r.candidates[i].rtpPriority;
            char text[64];
            str::ip_to_text(text, sizeof(text), r.candidates[i].addr, false);
            nice_address_set_from_string(&c->addr, text);
            nice_address_set_port(&c->addr, r.candidates[i].rtpPort);
            snprintf(c->foundation, sizeof(c->foundation), "%d", i + 1);
            c->username = g_strdup(r.usr);
            c->password = g_strdup(r.pwd);
            list = g_slist_append(list, c);
        }
        nice_agent_set_remote_candidates(agent, stream, 1, list);
        g_slist_free_full(list, (GDestroyNotify)nice_candidate_free);
    }

    // "local-ip:port remote-ip:port" of the selected pair, "" without one.
    std::string Selected()
    {
        NiceCandidate *local = nullptr, *remote = nullptr;
        if (!nice_agent_get_selected_pair(agent, stream, 1, &local, &remote)) return "";
        char l[NICE_ADDRESS_STRING_LEN], r[NICE_ADDRESS_STRING_LEN];
        nice_address_to_string(&local->addr, l);
        nice_address_to_string(&remote->addr, r);
        return std::string(l) + ":" + std::to_string(nice_address_get_port(&local->addr)) + " " + r + ":" +
               std::to_string(nice_address_get_port(&remote->addr));
    }
    bool Done() const { return state == NICE_COMPONENT_STATE_READY || state == NICE_COMPONENT_STATE_FAILED; }

    bool gathered = false;
    guint state = NICE_COMPONENT_STATE_DISCONNECTED;

private:
    // UDP, and the TCP kinds in our numbering of host candidates: passive 4, active 5, S-O 6.
    static byte TypeOf(NiceCandidateTransport t)
    {
        switch (t) {
        case NICE_CANDIDATE_TRANSPORT_TCP_PASSIVE: return 4;
        case NICE_CANDIDATE_TRANSPORT_TCP_ACTIVE: return 5;
        case NICE_CANDIDATE_TRANSPORT_TCP_SO: return 6;
        default: return 0;
        }
    }
    static NiceCandidateTransport TransportOf(byte type)
    {
        switch (type) {
        case 4: return NICE_CANDIDATE_TRANSPORT_TCP_PASSIVE;
        case 5: return NICE_CANDIDATE_TRANSPORT_TCP_ACTIVE;
        case 6: return NICE_CANDIDATE_TRANSPORT_TCP_SO;
        default: return NICE_CANDIDATE_TRANSPORT_UDP;
        }
    }
    static void GatheringDone(NiceAgent*, guint, gpointer self) { ((NicePeer*)self)->gathered = true; }
    static void StateChanged(NiceAgent*, guint, guint, guint s, gpointer self) { ((NicePeer*)self)->state = s; }
    static void Received(NiceAgent*, guint, guint, guint, gchar*, gpointer) {}

    GMainContext* context;
    NiceAgent* agent;
    guint stream;
};
