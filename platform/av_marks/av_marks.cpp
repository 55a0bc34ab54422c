#include "platform/av_marks/av_marks.h"

#include <cstdio>
#include <cstdlib>

namespace {

struct Marks {
    int64_t periodNs = 0, lengthNs = 0;
};

const Marks& Setting()
{
    static const Marks marks = [] {
        Marks m;
        const char* setting = getenv("HUBLIO_AV_MARKS");
        if (!setting || !*setting) return m;
        long period = 0, length = 0;
        int used = 0;
        if (sscanf(setting, "%ld:%ld%n", &period, &length, &used) != 2 || setting[used] || period <= 0 ||
            length <= 0 || length >= period || period > 3600000) {
            fprintf(stderr, "HUBLIO_AV_MARKS=%s: not PERIOD_MS:LENGTH_MS with 0 < LENGTH_MS < PERIOD_MS; no marks\n",
                    setting);
            return m;
        }
        m.periodNs = period * 1000000;
        m.lengthNs = length * 1000000;
        return m;
    }();
    return marks;
}

}  // namespace

bool AvMarksSet()
{
    return Setting().periodNs > 0;
}

bool AvMarkAt(int64_t steadyNs)
{
    const Marks& m = Setting();
    if (m.periodNs <= 0 || steadyNs < 0) return false;
    return steadyNs % m.periodNs < m.lengthNs;
}
