#pragma once
// libjpeg's error manager made to return to the caller: its error exit long-jumps back to the
// setjmp of the call instead of ending the process.
#include <setjmp.h>
#include <stdio.h>

#include <jpeglib.h>

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
};

// Standard error manager with the long-jumping exit and no message output.
jpeg_error_mgr* JpegErrorInit(JpegError* error);
