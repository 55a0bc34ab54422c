// Every tone of every country is played through the audio service's generator and measured:
// the cadence from the signal's bursts and pauses, the frequencies and levels by Goertzel
// filters. The expected tones are kept in the table's published notation, parsed here.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audioio/tone_generator.h"
#include "services/tones/call_progress_tones.h"
#include "test/audio/audioio/tone_measure.h"

namespace {

const char* const kKinds[] = {"dialing", "dialing_special", "calling", "ringback", "busy", "holding", "fast_busy",
                              "callwaiting", "holding_cisco", "zipzip", "intrusion", "conference", "confirm"};

// Each kind's flags and lead pause, the same in every country.
struct KindRule {
    unsigned flags;  // besides the loop flag that every tone has
    unsigned leadMs;
};
const KindRule kRules[] = {{0, 0},       {0, 0}, {TONE_AUTOOFF, 500}, {TONE_BOTH, 500}, {0, 500},
                           {0, 2000},    {0, 500}, {TONE_PASSTHROUGH, 0}, {0, 0},     {TONE_PASSTHROUGH, 500},
                           {TONE_PASSTHROUGH, 0}, {TONE_PASSTHROUGH, 0}, {0, 500}};

// Frequencies in Hz and attenuations in dB of the frequency pairs; 0 Hz is no tone.
struct PairHz {
    unsigned f1, att1, f2, att2;
};
const PairHz kPairs[16] = {{425, 10, 0, 0},  {440, 13, 350, 13}, {400, 16, 0, 0},   {440, 13, 350, 13},
                           {450, 13, 400, 13}, {480, 14, 440, 14}, {620, 8, 450, 8}, {440, 19, 0, 0},
                           {620, 12, 480, 12}, {440, 8, 0, 0},   {440, 10, 0, 0},    {450, 10, 0, 0},
                           {450, 13, 350, 13}, {400, 10, 0, 0},  {410, 10, 0, 0},    {0, 0, 0, 0}};

const char kBaseRow[] =
    "dialing pair 0, 250/250, 250/250, 250/1000; dialing_special pair 0, 500/50; calling pair 0, 1000/3000; "
    "ringback pair 0, 1000/3000; busy pair 0, 500/500; holding pair 0, 1000/3000; fast_busy pair 0, 200/200; "
    "callwaiting pair 0, 100/4900; holding_cisco pair 0, 100/100, 100/100, 100/10000; zipzip pair 0, 100/100, "
    "100/-; intrusion pair 0, 200/200, 200/1400; conference pair 0, 200/-; confirm pair 0, 100/100, 100/100, "
    "100/1500";

struct CountryRow {
    const char* country;
    const char* differences;
};
const CountryRow kRows[] = {
    {"EUROPE-PUBLIC", "dialing pair 0, cont"},
    {"US", "dialing pair 1, cont; dialing_special pair 1, 1250/250; calling pair 5, 2000/4000; ringback pair 5, 2000/4000; busy pair 6, 500/500; holding pair 1, 2000/4000; fast_busy pair 6, 250/250; callwaiting pair 7, 100/4900; holding_cisco pair 7, 100/100, 100/100, 100/10000; zipzip pair 7, 100/100, 100/-; intrusion pair 7, 200/200, 200/1400; conference pair 7, 200/-; confirm pair 7, 100/100, 100/100, 100/1500"},
    {"UK", "dialing pair 1, cont; dialing_special pair 1, 750/750; calling pair 4, 400/200, 390/2010; ringback pair 4, 400/200, 390/2010; busy pair 2, 375/375; holding pair 4, 400/200, 390/2010; fast_busy pair 2, 400/350; callwaiting pair 2, 100/900, 100/5000, 100/900, 100/-; holding_cisco pair 4, 100/100, 100/100, 100/10000; zipzip pair 4, 100/100, 100/-; intrusion pair 4, 200/200, 200/1400; conference pair 4, 200/-"},
    {"ITALY-PBX", "dialing pair 0, 200/200, 600/1000; dialing_special pair 0, 100/100, 100/100, 100/1500; calling pair 0, 1000/4000; ringback pair 0, 1000/4000; holding pair 0, 1000/4000; zipzip pair 0, 100/100, 100/50000; conference pair 0, 200/9800"},
    {"ITALY-PUBLIC", "dialing pair 0, cont; dialing_special pair 0, 170/160, 170/160, 170/160, 660/660; calling pair 0, 1000/4000; ringback pair 0, 1000/4000; busy pair 0, 330/330; holding pair 0, 1000/170, 330/3500; fast_busy pair 0, 170/160; callwaiting pair 0, 330/9000"},
    {"CZECH-PBX", "dialing pair 0, 330/330, 660/660; dialing_special pair 0, 170/160, 170/160, 170/160, 660/660; calling pair 0, 1000/4000; ringback pair 0, 1000/4000; busy pair 0, 330/330; holding pair 0, 1000/170, 330/3500; fast_busy pair 0, 165/165; callwaiting pair 0, 330/9000; zipzip pair 0, 100/100, 100/50000"},
    {"CZECH-PUBLIC", "dialing pair 0, cont; dialing_special pair 0, 320/10; calling pair 0, 990/4710; ringback pair 0, 990/4710; busy pair 0, 250/250; holding pair 0, 990/4710; fast_busy pair 0, 250/750; callwaiting pair 0, 200/500, 200/- (lead pause 500 ms)"},
    {"SWEDEN", "dialing pair 9, cont; dialing_special pair 9, 750/750; calling pair 9, 1500/3500; ringback pair 9, 1500/3500; busy pair 9, 500/500; holding pair 9, 1500/3500; fast_busy pair 9, 500/500; callwaiting pair 9, 300/2500; holding_cisco pair 9, 100/100, 100/100, 100/10000; zipzip pair 9, 100/100, 100/-"},
    {"FRANCE", "dialing pair 0, cont; dialing_special pair 0, 320/10; calling pair 0, 990/3990; ringback pair 0, 990/3990; holding pair 0, 990/3990; fast_busy pair 0, 210/210; callwaiting pair 0, 100/1000, 100/-"},
    {"SWISS", "dialing pair 0, cont; dialing_special pair 0, 100/100, 100/100, 100/1500; calling pair 0, 1000/4000; ringback pair 0, 1000/4000; holding pair 0, 1000/4000; fast_busy pair 0, 100/100; zipzip pair 0, 100/100, 100/50000; conference pair 0, 200/9800"},
    {"BELGIUM", "dialing pair 0, cont; dialing_special pair 0, 1000/50; ringback pair 0, 1000/4000; holding pair 0, 1000/4000; fast_busy pair 0, 250/250; callwaiting pair 0, 100/1000, 100/-"},
    {"NETHERLANDS", "dialing pair 0, cont; dialing_special pair 0, 320/10; calling pair 0, 990/3990; ringback pair 0, 990/3990; holding pair 0, 990/3990; fast_busy pair 0, 250/250; callwaiting pair 0, 200/4700, 200/4700, 200/4700, 200/-"},
    {"NORWAY", "dialing pair 0, 600/20; dialing_special pair 0, 320/20; calling pair 0, 990/3990; ringback pair 0, 990/3990; holding pair 0, 990/3990; fast_busy pair 0, 250/250; callwaiting pair 0, 100/1000, 100/-"},
    {"DENMARK", "dialing pair 0, cont; dialing_special pair 0, 320/10; calling pair 0, 990/3990; ringback pair 0, 990/3990; busy pair 0, 250/250; holding pair 0, 990/3990; fast_busy pair 0, 250/250; callwaiting pair 0, 100/1000, 100/-"},
    {"GERMANY", "dialing pair 0, 200/300, 200/300, 200/800; dialing_special pair 0, 320/10; calling pair 0, 990/3990; ringback pair 0, 990/3990; busy pair 0, 250/250; holding pair 0, 990/3990; fast_busy pair 0, 250/250; callwaiting pair 0, 100/1900, 100/1900, 100/1900, 100/-"},
    {"SPAIN", "dialing pair 0, cont; dialing_special pair 0, 1000/100; calling pair 0, 1500/3000; ringback pair 0, 1500/3000; busy pair 0, 200/200; holding pair 0, 1500/3000; fast_busy pair 0, 200/200, 200/200, 200/600; callwaiting pair 0, 200/200, 200/3500"},
    {"FINLAND", "dialing pair 0, 200/300, 200/300, 200/800; dialing_special pair 0, 650/25; calling pair 0, 990/3990; ringback pair 0, 990/3990; busy pair 0, 330/330; holding pair 0, 990/3990; fast_busy pair 0, 250/250; callwaiting pair 0, 200/200, 200/8000, 200/200, 200/-"},
    {"AUSTRIA", "dialing pair 0, cont; dialing_special pair 0, 320/10; calling pair 0, 990/3990; ringback pair 0, 990/3990; busy pair 0, 330/330; holding pair 0, 990/3990; fast_busy pair 0, 150/150; callwaiting pair 0, 100/1000, 100/-"},
    {"IRELAND", "dialing pair 0, cont; dialing_special pair 0, 320/10; calling pair 4, 400/200, 390/2010; ringback pair 4, 400/200, 390/2010; holding pair 0, 990/3990; fast_busy pair 0, 150/150; callwaiting pair 0, 100/1000, 100/-"},
    {"AUSTRALIA", "dialing pair 0, cont; dialing_special pair 0, 320/10; calling pair 4, 400/200, 400/2000; ringback pair 0, 400/200, 400/2000; busy pair 0, 375/375; holding pair 4, 400/200, 390/2010; fast_busy pair 0, 375/375; callwaiting pair 0, 200/200, 200/-; intrusion pair 0, 80/14720; conference pair 0, 80/14720"},
    {"NEWZEALAND", "dialing pair 2, cont; dialing_special pair 1, 200/400, 2010/390; calling pair 4, 400/200, 400/2000; ringback pair 2, 400/200, 400/2000; busy pair 2, 500/500; holding pair 2, 500/500; fast_busy pair 2, 250/250; callwaiting pair 7, 200/3000, 200/3000, 200/3000, 200/-; intrusion pair 2, 300/4000; conference pair 2, 1000/14720, 360/14720; confirm pair 2, 100/100, 100/100, 100/1500"},
    {"MALAYSIA", "dialing pair 0, cont; dialing_special pair 0, cont; calling pair 0, 400/200, 400/2000; ringback pair 0, 400/200, 400/2000; holding pair 0, 400/200, 400/2000; fast_busy pair 0, 500/500; callwaiting pair 0, 100/1000, 100/-; intrusion pair 0, 200/200"},
    {"TURKEY", "dialing pair 11, cont; dialing_special pair 11, 1000/250; calling pair 11, 2000/4000; ringback pair 11, 2000/4000; busy pair 11, 500/500; holding pair 11, 2000/4000; fast_busy pair 11, 200/200, 200/200, 200/200, 600/200; callwaiting pair 11, 200/600, 200/8000; holding_cisco pair 11, 100/100, 100/100, 100/10000; zipzip pair 11, 100/100, 100/-; intrusion pair 11, 200/200, 200/1400; conference pair 11, 200/-; confirm pair 11, 40/40"},
    {"RUSSIA", "dialing pair 0, cont; calling pair 0, 800/3200; ringback pair 0, 800/3200; busy pair 0, 400/400; holding pair 0, 800/3200; callwaiting pair 0, 200/2000"},
    {"SOUTH AFRICA", "dialing pair 12, cont; dialing_special pair 12, 260/260, 32760/40; calling pair 12, 400/200, 400/2000; ringback pair 12, 400/200, 400/2000; busy pair 2, 500/500; holding pair 12, 400/200, 400/2000; fast_busy pair 2, 250/250; callwaiting pair 12, 400/4000; intrusion pair 2, 150/250, 150/1450; conference pair 2, 200/-; confirm pair 2, 100/100, 100/100, 100/1500"},
    {"BRAZIL", "dialing pair 0, cont; calling pair 0, 1000/4000; ringback pair 0, 1000/4000; busy pair 0, 250/250; holding pair 0, 1000/4000; fast_busy pair 0, 120/140; callwaiting pair 0, 60/250, 60/5000; confirm pair 0, 100/100, 100/2000"},
};

struct Expected {
    unsigned pair = 0;
    std::vector<std::pair<unsigned, int>> steps;  // on, off (-1: no pause)
    unsigned leadMs = 0;
    bool lead = false;  // the row names its own lead pause
};

// "kind pair N, on/off, ..." items separated by "; ".
void ParseRow(const std::string& text, Expected* kinds)
{
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ';')) {
        while (!item.empty() && item[0] == ' ') item.erase(0, 1);
        const size_t space = item.find(' ');
        const std::string kind = item.substr(0, space);
        unsigned k = 0;
        while (kind != kKinds[k]) k++;
        Expected e;
        std::string rest = item.substr(space + 6);  // past " pair "
        e.pair = std::stoul(rest);
        const size_t lead = rest.find("(lead pause ");
        if (lead != std::string::npos) {
            e.lead = true;
            e.leadMs = std::stoul(rest.substr(lead + 12));
            rest = rest.substr(0, lead);
        }
        std::stringstream steps(rest.substr(rest.find(',') + 1));
        std::string step;
        while (std::getline(steps, step, ',')) {
            if (step.find('/') == std::string::npos) continue;  // "cont"
            const size_t slash = step.find('/');
            const std::string off = step.substr(slash + 1);
            e.steps.push_back({std::stoul(step), off[0] == '-' ? -1 : std::stoi(off)});
        }
        kinds[k] = e;
    }
}

// Bursts and pauses of a signal in 2 ms blocks: (burst?, ms) runs.
std::vector<std::pair<bool, unsigned>> Runs(const std::vector<i16>& s)
{
    std::vector<std::pair<bool, unsigned>> runs;
    for (size_t b = 0; b + 32 <= s.size(); b += 32) {
        bool sound = false;
        for (size_t i = b; i < b + 32; i++) sound = sound || s[i] != 0;
        if (runs.empty() || runs.back().first != sound)
            runs.push_back({sound, 2});
        else
            runs.back().second += 2;
    }
    return runs;
}

void AddRun(std::vector<std::pair<bool, unsigned>>& runs, bool sound, unsigned ms)
{
    if (ms == 0) return;
    if (!runs.empty() && runs.back().first == sound)
        runs.back().second += ms;
    else
        runs.push_back({sound, ms});
}

// The peak of a sine at attenuation att: 1536 level units halve the gain, +10 dB is full scale.
double ExpectedPeak(unsigned att)
{
    return 32767 * std::pow(2.0, -(att * 256.0 + 2560) / 1536);
}

void CheckBurst(const std::vector<i16>& s, size_t from, size_t to, const PairHz& p, const std::string& what)
{
    // Leave out the edges (the burst's start and its finished last wave).
    from += 80;
    to -= 80;
    double energy = 0;
    for (size_t i = from; i < to; i++) energy += static_cast<double>(s[i]) * s[i];
    const double rms = std::sqrt(energy / static_cast<double>(to - from));
    double tones = 0;
    for (auto [f, att] : {std::pair{p.f1, p.att1}, std::pair{p.f2, p.att2}}) {
        if (!f) continue;
        const double a = ToneAmplitude(s.data(), from, to, f);
        EXPECT_NEAR(Db(a / ExpectedPeak(att)), 0, 0.5) << what << " at " << f << " Hz";
        tones += a * a / 2;
    }
    // Nothing but the named frequencies.
    EXPECT_NEAR(Db(rms / std::sqrt(tones)), 0, 0.5) << what;
}

TEST(CallProgressTones, EveryToneOfEveryCountryHasItsCadenceFrequenciesAndLevels)
{
    Expected base[13];
    ParseRow(kBaseRow, base);
    std::vector<std::pair<const char*, std::vector<Expected>>> countries;
    countries.push_back({"EUROPE-PBX", std::vector<Expected>(base, base + 13)});
    for (const CountryRow& row : kRows) {
        std::vector<Expected> kinds(base, base + 13);
        ParseRow(row.differences, kinds.data());
        countries.push_back({row.country, kinds});
    }
    ASSERT_EQ(countries.size(), 27u);

    for (const auto& [country, kinds] : countries) {
        for (unsigned k = 0; k < 13; k++) {
            const Expected& e = kinds[k];
            const std::string what = std::string(country) + " " + kKinds[k];
            unsigned flags = 0;
            DualTone records[kMaxToneRecords];
            const unsigned n = ToneRecords(kKinds[k], country, &flags, records);
            const unsigned lead = e.lead ? e.leadMs : kRules[k].leadMs;
            EXPECT_EQ(flags, kRules[k].flags | TONE_LOOP) << what;
            EXPECT_EQ(n, e.steps.size() + (lead ? 1 : 0)) << what;
            if (e.steps.empty()) continue;

            // The lead pause, two cadences (the loop skips the lead pause) and 20 ms of the third.
            std::vector<std::pair<bool, unsigned>> expected;
            AddRun(expected, false, lead);
            for (int cycle = 0; cycle < 2; cycle++) {
                for (auto [on, off] : e.steps) {
                    AddRun(expected, true, on);
                    AddRun(expected, false, off < 0 ? 0 : off);
                }
            }
            AddRun(expected, true, e.steps[0].first);
            unsigned total = 20;
            for (size_t i = 0; i + 1 < expected.size(); i++) total += expected[i].second;

            ToneGenerator generator;
            ASSERT_TRUE(generator.Start(flags, n, records)) << what;
            std::vector<i16> signal(total * 16, 0);
            generator.Run(generator.state, signal.data(), signal.size(), 1, false);
            const auto runs = Runs(signal);
            std::string seen;
            for (auto [sound, ms] : runs) seen += (sound ? " on " : " off ") + std::to_string(ms);
            ASSERT_EQ(runs.size(), expected.size()) << what << seen;
            size_t at = 0;
            for (size_t i = 0; i < runs.size(); i++) {
                ASSERT_EQ(runs[i].first, expected[i].first) << what << " run " << i;
                // The last run is cut off by the end of the signal.
                if (i + 1 < runs.size()) {
                    EXPECT_NEAR(runs[i].second, expected[i].second, 6) << what << " run " << i;
                    if (runs[i].first) CheckBurst(signal, at * 16, (at + runs[i].second) * 16, kPairs[e.pair], what);
                }
                at += runs[i].second;
            }
        }
    }
}

TEST(CallProgressTones, UnknownOrMissingNamesFallBackToDialingOfTheFirstRow)
{
    struct Case {
        const char* kind;
        const char* country;
    } cases[] = {{nullptr, nullptr}, {"no-such-tone", nullptr}, {"dialing", "ATLANTIS"}, {"Dialing", "europe-pbx"}};
    unsigned flags = 0;
    DualTone want[kMaxToneRecords];
    const unsigned n = ToneRecords("dialing", "EUROPE-PBX", &flags, want);
    for (const Case& c : cases) {
        unsigned f = 0;
        DualTone got[kMaxToneRecords];
        ASSERT_EQ(ToneRecords(c.kind, c.country, &f, got), n);
        EXPECT_EQ(f, flags);
        EXPECT_EQ(memcmp(got, want, n * sizeof(DualTone)), 0);
    }
}

TEST(CallProgressTones, RingbackRecordsAsTheAudioServiceReceivesThem)
{
    unsigned flags = 0;
    DualTone r[kMaxToneRecords];
    ASSERT_EQ(ToneRecords("ringback", "EUROPE-PBX", &flags, r), 2u);
    EXPECT_EQ(flags, 0x22u);
    const DualTone pause = {0, 500, 0, kToneLevelOff, 0, kToneLevelOff};
    const DualTone burst = {1000, 3000, 425, -2560, 0, kToneLevelOff};
    EXPECT_EQ(memcmp(&r[0], &pause, sizeof pause), 0);
    EXPECT_EQ(memcmp(&r[1], &burst, sizeof burst), 0);
}

}  // namespace
