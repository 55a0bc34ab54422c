#include "appsharing/png_sink.h"

#include "appsharing/memory_sink.h"

void PngSinkWrite(png_structp png, png_bytep data, png_size_t length)
{
    MemorySink* sink = (MemorySink*)png_get_io_ptr(png);
    if (!sink->Append(data, length)) png_error(png, "picture buffer full");
}
