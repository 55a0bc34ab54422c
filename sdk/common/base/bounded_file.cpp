#include "sdk/common/base/bounded_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Refuse(std::string* why, int error, const std::string& text)
{
    if (why) *why = text;
    errno = error;
    return false;
}

template <class Bytes> bool ReadInto(const std::string& path, size_t limit, Bytes* data, std::string* why)
{
    data->clear();
    if (why) why->clear();
    // Non-blocking: opening a FIFO without a writer would wait here.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        return Refuse(why, error, strerror(error));
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        int error = errno;
        close(fd);
        return Refuse(why, error, strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        if (S_ISDIR(st.st_mode)) return Refuse(why, EISDIR, "a folder");
        return Refuse(why, EINVAL, "not a regular file: a FIFO, a device or a socket");
    }
    std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
    if ((unsigned long long)st.st_size > limit) {
        close(fd);
        return Refuse(why, EFBIG, tooLarge);
    }
    // One byte over the limit tells a file that grew since fstat.
    data->resize((size_t)st.st_size + 1);
    size_t got = 0;
    for (;;) {
        if (got == data->size()) {
            if (data->size() > limit) break;
            data->resize(data->size() + 4096 < limit + 1 ? data->size() + 4096 : limit + 1);
        }
        ssize_t n = read(fd, (char*)data->data() + got, data->size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            data->clear();
            return Refuse(why, error, strerror(error));
        }
        if (n == 0) break;
        got += (size_t)n;
    }
    close(fd);
    if (got > limit) {
        data->clear();
        return Refuse(why, EFBIG, tooLarge);
    }
    data->resize(got);
    return true;
}

}  // namespace

bool ReadBoundedFile(const std::string& path, size_t limit, std::string* data, std::string* why)
{
    return ReadInto(path, limit, data, why);
}

bool ReadBoundedFile(const std::string& path, size_t limit, std::vector<unsigned char>* data, std::string* why)
{
    return ReadInto(path, limit, data, why);
}
