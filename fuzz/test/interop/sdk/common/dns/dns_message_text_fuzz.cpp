#include <cstddef>
#include <cstdint>

#include "test/interop/sdk/common/dns/dns_message_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    dns_text::AnswerLines(data, (int)size, &lines);
    return 0;
}
