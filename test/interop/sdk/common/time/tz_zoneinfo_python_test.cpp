// The TZ rule of every zone in the system's tz database (the last line of its TZif file), parsed
// and evaluated here, against Python's zoneinfo evaluating the same rule: at every transition
// (and the second before it) and every third day from 1970 to 2037.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "sdk/common/time/tz_rules.h"
#include "test/interop/python_lines.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> SystemRules()
{
    std::set<std::string> rules;
    const fs::path root = "/usr/share/zoneinfo";
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), root).string();
        if (rel == "posix" || rel == "right") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.compare(0, 4, "TZif") != 0 || data.size() < 2 || data.back() != '\n') continue;
        size_t start = data.rfind('\n', data.size() - 2);
        std::string footer = data.substr(start + 1, data.size() - start - 2);
        if (!footer.empty()) rules.insert(footer);
    }
    return rules;
}

const char* kCheck = R"PY(
import struct, io, zoneinfo, datetime
def tzif(footer):
    hdr = b'TZif2' + b'\0' * 15 + struct.pack('>6l', 0, 0, 0, 0, 1, 4)
    data = struct.pack('>lBB', 0, 0, 0) + b'UTC\0'
    return hdr + data + hdr + data + b'\n' + footer.encode() + b'\n'
zones = 0
points = 0
zone = None
for line in open('@FILE@'):
    kind, a, b = line.rstrip('\n').split(' ', 2)
    if kind == 'Z':
        zone = zoneinfo.ZoneInfo.from_file(io.BytesIO(tzif(b)))
        name = b
        zones += 1
        continue
    t, ours = int(a), int(b)
    theirs = int(datetime.datetime.fromtimestamp(t, zone).utcoffset().total_seconds())
    points += 1
    if theirs != ours:
        print('%s at %d: ours %d, zoneinfo %d' % (name, t, ours, theirs))
print('checked %d rules at %d points' % (zones, points))
)PY";

TEST(TzZoneinfoPython, EveryRuleOfTheSystemDatabaseGivesZoneinfosOffsets)
{
    std::set<std::string> rules = SystemRules();
    ASSERT_GT(rules.size(), 50u) << "the system's tz database is missing";

    char pattern[] = "/tmp/hublio-tz-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path file = fs::path(pattern) / "offsets.txt";
    {
        std::ofstream out(file);
        for (const std::string& text : rules) {
            TzRules tz;
            unsigned error = 99;
            ASSERT_TRUE(tz_parse(text.c_str(), &tz, &error)) << text << " stops at " << error;
            out << "Z - " << text << "\n";
            const i64 first = 0, last = 2145916800; // 1970 to the end of 2037
            for (i64 t = first + 43200; t < last; t += 3 * 86400) out << "P " << t << " " << tz_offset(t, tz) << "\n";
            for (u32 i = 0; tz.count > 2 && i < tz.count; i++) {
                i64 s = tz.transitions[i].start;
                if (s <= first || s >= last) continue;
                EXPECT_EQ(tz_offset(s, tz), tz.transitions[i].offset) << text;
                out << "P " << s << " " << tz_offset(s, tz) << "\n";
                out << "P " << s - 1 << " " << tz_offset(s - 1, tz) << "\n";
            }
        }
    }
    std::string script = kCheck;
    script.replace(script.find("@FILE@"), 6, file.string());
    bool ok;
    std::vector<std::string> lines = PythonLines(script, &ok);
    fs::remove_all(pattern);
    ASSERT_TRUE(ok);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind("checked " + std::to_string(rules.size()) + " rules", 0), 0u) << lines.back();
    for (size_t i = 0; i + 1 < lines.size() && i < 20; i++) ADD_FAILURE() << lines[i];
}

}
