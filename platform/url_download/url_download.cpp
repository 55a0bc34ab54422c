#include "platform/url_download/url_download.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "platform/log/platform_log.h"
#include "platform/url_download/url_download_testing.h"

namespace {

struct Served {
    std::vector<unsigned char> data;
    std::string suggested;
};

std::mutex lock;
std::map<std::string, Served> served;

}  // namespace

bool UrlDownloadSync(const std::string& url, unsigned timeoutMs, std::vector<unsigned char>* data,
                     std::string* suggestedFileName, std::string* error)
{
    suggestedFileName->clear();
    if (url.rfind("file://", 0) == 0) {
        std::ifstream in(url.substr(7), std::ios::binary);
        if (!in) {
            *error = "The requested URL was not found on this server.";
            return false;
        }
        data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
