#include "client/ios/app/forms_delegate.h"

#include <cstdlib>

void IOSFormsDelegate::formsVideoTranscode(int, int, int, short, byte* frame, u32, int, int, int, int, int, int)
{
    free(frame);
}
