#include "appsharing/jpeg_error.h"

namespace {

void JpegErrorExit(j_common_ptr cinfo)
{
    longjmp(((JpegError*)cinfo->err)->jump, 1);
}

void JpegOutputMessage(j_common_ptr cinfo) {}

}  // namespace

jpeg_error_mgr* JpegErrorInit(JpegError* error)
{
    jpeg_error_mgr* m = jpeg_std_error(&error->manager);
    m->error_exit = JpegErrorExit;
    m->output_message = JpegOutputMessage;
    return m;
}
