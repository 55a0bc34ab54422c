#pragma once
// Whole files of outside input (configuration, test settings, resources), read without blocking
// and without exceptions: only a regular file, up to a size limit. A folder, a FIFO, a device (or
// a link to one) and a file over the limit are refused with the reason, so that a reader never
// waits for an end that does not come.
#include <cstddef>
#include <string>
#include <vector>

// True with the file's bytes in data. False with the reason in why ("a folder", "larger than
// 1048576 bytes", the system's text for a failed open) and errno set: the open's error, EISDIR,
// EINVAL for another kind of file, EFBIG over the limit.
bool ReadBoundedFile(const std::string& path, size_t limit, std::string* data, std::string* why = nullptr);
bool ReadBoundedFile(const std::string& path, size_t limit, std::vector<unsigned char>* data,
                     std::string* why = nullptr);
