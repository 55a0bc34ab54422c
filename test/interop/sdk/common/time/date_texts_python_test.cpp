// The web date forms and ISO 8601 against Python: email.utils writes the RFC 1123 text and reads
// every form back to the same moment, datetime writes ISO 8601 in several zones with and without
// microseconds; ours must write the same texts and read all of them to the same second.
#include <gtest/gtest.h>

#include <sstream>

#include "sdk/common/time/str_date.h"
#include "sdk/common/time/time_clock.h"
#include "test/interop/python_lines.h"

namespace {

const char* kTexts = R"PY(
import email.utils, datetime, time, random
rnd = random.Random(11)
times = [0, 1, 59, 86399, 86400, 784111777, 951782400, 951868800, 1078012800, 2145916799, 2147483647]
times += [rnd.randrange(0, 2147483648) for _ in range(3000)]
utc = datetime.timezone.utc
for t in times:
    d = datetime.datetime.fromtimestamp(t, utc)
    for kind, text in (('R', email.utils.formatdate(t, usegmt=True)),
                       ('N', d.strftime('%A, %d-%b-%y %H:%M:%S GMT')),
                       ('A', time.asctime(time.gmtime(t)))):
        assert int(email.utils.parsedate_to_datetime(text).timestamp()) == t, text
        print(kind, t, text)
    print('Z', t, d.isoformat().replace('+00:00', 'Z'))
    zone = datetime.timezone(datetime.timedelta(minutes=rnd.choice([-600, -330, -60, 60, 345, 780])))
    z = datetime.datetime.fromtimestamp(t, zone).replace(microsecond=rnd.choice([0, 1, 999999]))
    assert int(datetime.datetime.fromisoformat(z.isoformat()).timestamp()) == t
    if z.year >= 1970:
        print('I', t, z.isoformat())
)PY";

TEST(DateTextsPython, WritesAndReadsLikeEmailUtilsAndDatetime)
{
    bool ok;
    std::vector<std::string> lines = PythonLines(kTexts, &ok);
    ASSERT_TRUE(ok) << (lines.empty() ? "" : lines.back());
    ASSERT_GT(lines.size(), 14000u);
    for (const std::string& line : lines) {
        char kind = line[0];
        size_t space = line.find(' ', 2);
        i64 t = std::stoll(line.substr(2, space - 2));
        std::string text = line.substr(space + 1);
        char out[64];
        switch (kind) {
        case 'R':
            EXPECT_EQ(str::parse_rfc1123(text.c_str()), t) << line;
            str::rfc1123(t, out, sizeof(out));
            EXPECT_EQ(text, out);
            time_rfc1123_ms(out, sizeof(out), t * 1000 + 999);
            EXPECT_EQ(text, out);
            break;
        case 'N':
            EXPECT_EQ(str::parse_rfc850(text.c_str()), t) << line;
            break;
        case 'A':
            EXPECT_EQ(str::parse_asctime(text.c_str()), t) << line;
            break;
        case 'Z':
            EXPECT_EQ(str::parse_iso8601(text.c_str()), t) << line;
            str::iso8601(t, out, sizeof(out));
            EXPECT_EQ(text, out);
            time_iso8601_ms(out, sizeof(out), t * 1000);
            EXPECT_EQ(text, out);
            break;
        case 'I':
            EXPECT_EQ(str::parse_iso8601(text.c_str()), t) << line;
            break;
        default:
            ADD_FAILURE() << line;
        }
    }
}

}
