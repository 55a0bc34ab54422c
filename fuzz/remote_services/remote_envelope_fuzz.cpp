// The envelope of a JSON frame and the log form of its text. Any text: reading and masking must
// not fail. Text that decodes must still decode once masked, with every secret member's value
// replaced.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "remote_services/messages/remote_envelope.h"
#include "remote_services/messages/remote_log_mask.h"
#include "sdk/common/json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string masked = RemoteMaskSecrets((const char*)data, size);
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    auto json = std::make_unique<json_io>(text.data());
    RemoteEnvelope envelope;
    if (!RemoteEnvelopeRead(json.get(), &envelope)) return 0;
    if (envelope.root != 0 || ((envelope.inf == nullptr) != (envelope.iface == RemoteInterface::None))) __builtin_trap();
    if (memchr(data, 0, size)) return 0;  // the decoder stopped at the NUL; the masker did not

    auto again = std::make_unique<json_io>(masked.data());
    if (!again->decode()) __builtin_trap();
    for (u16 i = 0; i < again->count; i++) {
        const json_content& item = again->items[i];
        if (!item.name) continue;
        if (strcmp(item.name, "pwd") && strcmp(item.name, "turnPassword") && strcmp(item.name, "recordingPassword"))
            continue;
        if (item.type != json_io::VALUE || strcmp(item.info, "****")) __builtin_trap();
    }
    return 0;
}
