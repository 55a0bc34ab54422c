#include "platform/url_download/url_download.h"

#include <map>
#include <mutex>

#include "platform/log/platform_log.h"
#include "platform/url_download/url_download_testing.h"
#include "sdk/common/base/bounded_file.h"

namespace {

struct Served {
    std::vector<unsigned char> data;
    std::string suggested;
};

// A downloaded tone or picture: larger is no download of ours.
constexpr size_t fileBytes = 32 << 20;

std::mutex lock;
std::map<std::string, Served> served;

}  // namespace

bool UrlDownloadSync(const std::string& url, unsigned timeoutMs, std::vector<unsigned char>* data,
                     std::string* suggestedFileName, std::string* error)
{
    suggestedFileName->clear();
    if (url.rfind("file://", 0) == 0) {
        if (!ReadBoundedFile(url.substr(7), fileBytes, data)) {
            *error = "The requested URL was not found on this server.";
            return false;
        }
        return true;
    }
    std::lock_guard<std::mutex> g(lock);
    auto it = served.find(url);
    if (it == served.end()) {
        *error = "The request timed out.";
        return false;
    }
    *data = it->second.data;
    *suggestedFileName = it->second.suggested;
    return true;
}

void UrlDownloadServe(const std::string& url, const std::vector<unsigned char>& data, const std::string& suggestedFileName)
{
    std::lock_guard<std::mutex> g(lock);
    served[url] = {data, suggestedFileName};
}

void UrlDownloadReset()
{
    std::lock_guard<std::mutex> g(lock);
    served.clear();
}
