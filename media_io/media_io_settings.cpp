#include "media_io/media_io_settings.h"

#include <cstring>

MediaIoSettings::MediaIoSettings() = default;

MediaIoSettings::~MediaIoSettings()
{
    delete[] certificate;
    delete[] optionText2;
    delete[] optionText3;
    delete[] excludeInterfaces;
}

void MediaIoSettings::Replace(char** field, const char* text)
{
    delete[] *field;
    *field = nullptr;
    if (!text) return;
    const size_t n = strlen(text) + 1;
    *field = new char[n];
    memcpy(*field, text, n);
}

void MediaIoSettings::SetCertificate(const u8* data, size_t length)
{
    delete[] certificate;
    certificate = nullptr;
    certificateLength = 0;
    if (!data || !length) return;
    certificate = new u8[length];
    memcpy(certificate, data, length);
    certificateLength = length;
}
