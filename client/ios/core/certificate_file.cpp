#include "client/ios/core/certificate_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "client/ios/core/data_directory.h"
#include "sdk/common/log/debug.h"

namespace {

// The data directory, the separator, "cert.pem" and the terminating zero.
constexpr size_t pathSize = dataDirectorySize + 8;
// Others may read the certificate (it is public), nobody but the user may replace it.
constexpr mode_t certificateMode = 0644;

bool WriteAll(int fd, const byte* p, size_t len)
{
    while (len) {
        ssize_t n = write(fd, p, len);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool CertificateFileWrite(const void* bytes, u32 len)
{
    char path[pathSize];
    snprintf(path, sizeof path, "%s%ccert.pem", DataDirectory(), PathSeparator());
    if (!DataDirectory()[0]) {
        theDebug->Printf("Cannot create file \"%s\" %s", path, "no data directory");
        return false;
    }
    // Never through a link someone left in place of the file.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, certificateMode);
    if (fd < 0) {
        theDebug->Printf("Cannot create file \"%s\" %s", path, strerror(errno));
        return false;
    }
    bool written = WriteAll(fd, static_cast<const byte*>(bytes), bytes ? len : 0);
    if (!written) theDebug->Printf("Cannot write file \"%s\" %s", path, strerror(errno));
    // The mode again, since the creation mode passed the umask and an old file kept its own.
    if (fchmod(fd, certificateMode) != 0 && errno != EPERM)
        theDebug->Printf("Cannot chmod file \"%s\" %s", path, strerror(errno));
    close(fd);
    return written;
}
