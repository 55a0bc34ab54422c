#include "services/tones/call_progress_tones.h"

#include <array>
#include <cstring>

namespace {

enum Kind : unsigned {
    kDialing,
    kDialingSpecial,
    kCalling,
    kRingback,
    kBusy,
    kHolding,
    kFastBusy,
    kCallwaiting,
    kHoldingCisco,
    kZipzip,
    kIntrusion,
    kConference,
    kConfirm,
    kKinds
};

constexpr const char* kKindNames[kKinds] = {"dialing", "dialing_special", "calling", "ringback", "busy",
                                            "holding", "fast_busy", "callwaiting", "holding_cisco", "zipzip",
                                            "intrusion", "conference", "confirm"};

constexpr unsigned kCountries = 27;
constexpr const char* kCountryNames[kCountries] = {
    "EUROPE-PBX", "EUROPE-PUBLIC", "US", "UK", "ITALY-PBX", "ITALY-PUBLIC", "CZECH-PBX", "CZECH-PUBLIC", "SWEDEN",
    "FRANCE", "SWISS", "BELGIUM", "NETHERLANDS", "NORWAY", "DENMARK", "GERMANY", "SPAIN", "FINLAND", "AUSTRIA",
    "IRELAND", "AUSTRALIA", "NEWZEALAND", "MALAYSIA", "TURKEY", "RUSSIA", "SOUTH AFRICA", "BRAZIL"};

constexpr u16 D = 0xFFFF;  // no pause follows the step
constexpr u16 kWordBoth = 0x8000;
constexpr u16 kWordPassthrough = 0x4000;

// One tone of one country: the word (low byte the frequency pair, bit 15 both, bit 14
// passthrough), the lead pause, autooff and four cadence steps of on and off ms; an on time of
// 0 ends the cadence.
struct ToneEntry {
    u16 word;
    u16 lead;
    u8 autooff;
    u8 reserved;
    u16 cadence[8];
};

// The flags and lead pause of a kind, the same in every country.
struct KindTraits {
    u16 word;
    u16 lead;
    u8 autooff;
};
constexpr KindTraits kTraits[kKinds] = {
    {0, 0, 0},    {0, 0, 0},   {0, 500, 1},   {kWordBoth, 500, 0},   {0, 500, 0},
    {0, 2000, 0}, {0, 500, 0}, {kWordPassthrough, 0, 0}, {0, 0, 0},  {kWordPassthrough, 500, 0},
    {kWordPassthrough, 0, 0},  {kWordPassthrough, 0, 0},  {0, 500, 0},
};

struct Step {
    u16 on, off;
};
// The frequency pair and cadence of a country's kind (row 0 lists every kind; the other rows
// list where they differ from it); lead overrides the kind's lead pause when non-zero.
struct Cadence {
    u8 row;
    u8 kind;
    u8 pair;
    Step steps[4];
    u16 lead = 0;
};

constexpr Cadence kCadences[] = {
    // EUROPE-PBX
    {0, kDialing, 0, {{250, 250}, {250, 250}, {250, 1000}}},
    {0, kDialingSpecial, 0, {{500, 50}}},
    {0, kCalling, 0, {{1000, 3000}}},
    {0, kRingback, 0, {{1000, 3000}}},
    {0, kBusy, 0, {{500, 500}}},
    {0, kHolding, 0, {{1000, 3000}}},
    {0, kFastBusy, 0, {{200, 200}}},
    {0, kCallwaiting, 0, {{100, 4900}}},
    {0, kHoldingCisco, 0, {{100, 100}, {100, 100}, {100, 10000}}},
    {0, kZipzip, 0, {{100, 100}, {100, D}}},
    {0, kIntrusion, 0, {{200, 200}, {200, 1400}}},
    {0, kConference, 0, {{200, D}}},
    {0, kConfirm, 0, {{100, 100}, {100, 100}, {100, 1500}}},
    // EUROPE-PUBLIC
    {1, kDialing, 0, {}},
    // US
    {2, kDialing, 1, {}},
    {2, kDialingSpecial, 1, {{1250, 250}}},
    {2, kCalling, 5, {{2000, 4000}}},
    {2, kRingback, 5, {{2000, 4000}}},
    {2, kBusy, 6, {{500, 500}}},
    {2, kHolding, 1, {{2000, 4000}}},
    {2, kFastBusy, 6, {{250, 250}}},
    {2, kCallwaiting, 7, {{100, 4900}}},
    {2, kHoldingCisco, 7, {{100, 100}, {100, 100}, {100, 10000}}},
    {2, kZipzip, 7, {{100, 100}, {100, D}}},
    {2, kIntrusion, 7, {{200, 200}, {200, 1400}}},
    {2, kConference, 7, {{200, D}}},
    {2, kConfirm, 7, {{100, 100}, {100, 100}, {100, 1500}}},
    // UK
    {3, kDialing, 1, {}},
    {3, kDialingSpecial, 1, {{750, 750}}},
    {3, kCalling, 4, {{400, 200}, {390, 2010}}},
    {3, kRingback, 4, {{400, 200}, {390, 2010}}},
    {3, kBusy, 2, {{375, 375}}},
    {3, kHolding, 4, {{400, 200}, {390, 2010}}},
    {3, kFastBusy, 2, {{400, 350}}},
    {3, kCallwaiting, 2, {{100, 900}, {100, 5000}, {100, 900}, {100, D}}},
    {3, kHoldingCisco, 4, {{100, 100}, {100, 100}, {100, 10000}}},
    {3, kZipzip, 4, {{100, 100}, {100, D}}},
    {3, kIntrusion, 4, {{200, 200}, {200, 1400}}},
    {3, kConference, 4, {{200, D}}},
    // ITALY-PBX
    {4, kDialing, 0, {{200, 200}, {600, 1000}}},
    {4, kDialingSpecial, 0, {{100, 100}, {100, 100}, {100, 1500}}},
    {4, kCalling, 0, {{1000, 4000}}},
    {4, kRingback, 0, {{1000, 4000}}},
    {4, kHolding, 0, {{1000, 4000}}},
    {4, kZipzip, 0, {{100, 100}, {100, 50000}}},
    {4, kConference, 0, {{200, 9800}}},
    // ITALY-PUBLIC
    {5, kDialing, 0, {}},
    {5, kDialingSpecial, 0, {{170, 160}, {170, 160}, {170, 160}, {660, 660}}},
    {5, kCalling, 0, {{1000, 4000}}},
    {5, kRingback, 0, {{1000, 4000}}},
    {5, kBusy, 0, {{330, 330}}},
    {5, kHolding, 0, {{1000, 170}, {330, 3500}}},
    {5, kFastBusy, 0, {{170, 160}}},
    {5, kCallwaiting, 0, {{330, 9000}}},
    // CZECH-PBX
    {6, kDialing, 0, {{330, 330}, {660, 660}}},
    {6, kDialingSpecial, 0, {{170, 160}, {170, 160}, {170, 160}, {660, 660}}},
    {6, kCalling, 0, {{1000, 4000}}},
    {6, kRingback, 0, {{1000, 4000}}},
    {6, kBusy, 0, {{330, 330}}},
    {6, kHolding, 0, {{1000, 170}, {330, 3500}}},
    {6, kFastBusy, 0, {{165, 165}}},
    {6, kCallwaiting, 0, {{330, 9000}}},
    {6, kZipzip, 0, {{100, 100}, {100, 50000}}},
    // CZECH-PUBLIC
    {7, kDialing, 0, {}},
    {7, kDialingSpecial, 0, {{320, 10}}},
    {7, kCalling, 0, {{990, 4710}}},
    {7, kRingback, 0, {{990, 4710}}},
    {7, kBusy, 0, {{250, 250}}},
    {7, kHolding, 0, {{990, 4710}}},
    {7, kFastBusy, 0, {{250, 750}}},
    {7, kCallwaiting, 0, {{200, 500}, {200, D}}, 500},
    // SWEDEN
    {8, kDialing, 9, {}},
    {8, kDialingSpecial, 9, {{750, 750}}},
    {8, kCalling, 9, {{1500, 3500}}},
    {8, kRingback, 9, {{1500, 3500}}},
    {8, kBusy, 9, {{500, 500}}},
    {8, kHolding, 9, {{1500, 3500}}},
    {8, kFastBusy, 9, {{500, 500}}},
    {8, kCallwaiting, 9, {{300, 2500}}},
    {8, kHoldingCisco, 9, {{100, 100}, {100, 100}, {100, 10000}}},
    {8, kZipzip, 9, {{100, 100}, {100, D}}},
    // FRANCE
    {9, kDialing, 0, {}},
    {9, kDialingSpecial, 0, {{320, 10}}},
    {9, kCalling, 0, {{990, 3990}}},
    {9, kRingback, 0, {{990, 3990}}},
    {9, kHolding, 0, {{990, 3990}}},
    {9, kFastBusy, 0, {{210, 210}}},
    {9, kCallwaiting, 0, {{100, 1000}, {100, D}}},
    // SWISS
    {10, kDialing, 0, {}},
    {10, kDialingSpecial, 0, {{100, 100}, {100, 100}, {100, 1500}}},
    {10, kCalling, 0, {{1000, 4000}}},
    {10, kRingback, 0, {{1000, 4000}}},
    {10, kHolding, 0, {{1000, 4000}}},
    {10, kFastBusy, 0, {{100, 100}}},
    {10, kZipzip, 0, {{100, 100}, {100, 50000}}},
    {10, kConference, 0, {{200, 9800}}},
    // BELGIUM
    {11, kDialing, 0, {}},
    {11, kDialingSpecial, 0, {{1000, 50}}},
    {11, kRingback, 0, {{1000, 4000}}},
    {11, kHolding, 0, {{1000, 4000}}},
    {11, kFastBusy, 0, {{250, 250}}},
    {11, kCallwaiting, 0, {{100, 1000}, {100, D}}},
    // NETHERLANDS
    {12, kDialing, 0, {}},
    {12, kDialingSpecial, 0, {{320, 10}}},
    {12, kCalling, 0, {{990, 3990}}},
    {12, kRingback, 0, {{990, 3990}}},
    {12, kHolding, 0, {{990, 3990}}},
    {12, kFastBusy, 0, {{250, 250}}},
    {12, kCallwaiting, 0, {{200, 4700}, {200, 4700}, {200, 4700}, {200, D}}},
    // NORWAY
    {13, kDialing, 0, {{600, 20}}},
    {13, kDialingSpecial, 0, {{320, 20}}},
    {13, kCalling, 0, {{990, 3990}}},
    {13, kRingback, 0, {{990, 3990}}},
    {13, kHolding, 0, {{990, 3990}}},
    {13, kFastBusy, 0, {{250, 250}}},
    {13, kCallwaiting, 0, {{100, 1000}, {100, D}}},
    // DENMARK
    {14, kDialing, 0, {}},
    {14, kDialingSpecial, 0, {{320, 10}}},
    {14, kCalling, 0, {{990, 3990}}},
    {14, kRingback, 0, {{990, 3990}}},
    {14, kBusy, 0, {{250, 250}}},
    {14, kHolding, 0, {{990, 3990}}},
    {14, kFastBusy, 0, {{250, 250}}},
    {14, kCallwaiting, 0, {{100, 1000}, {100, D}}},
    // GERMANY
    {15, kDialing, 0, {{200, 300}, {200, 300}, {200, 800}}},
    {15, kDialingSpecial, 0, {{320, 10}}},
    {15, kCalling, 0, {{990, 3990}}},
    {15, kRingback, 0, {{990, 3990}}},
    {15, kBusy, 0, {{250, 250}}},
    {15, kHolding, 0, {{990, 3990}}},
    {15, kFastBusy, 0, {{250, 250}}},
    {15, kCallwaiting, 0, {{100, 1900}, {100, 1900}, {100, 1900}, {100, D}}},
    // SPAIN
    {16, kDialing, 0, {}},
    {16, kDialingSpecial, 0, {{1000, 100}}},
    {16, kCalling, 0, {{1500, 3000}}},
    {16, kRingback, 0, {{1500, 3000}}},
    {16, kBusy, 0, {{200, 200}}},
    {16, kHolding, 0, {{1500, 3000}}},
    {16, kFastBusy, 0, {{200, 200}, {200, 200}, {200, 600}}},
    {16, kCallwaiting, 0, {{200, 200}, {200, 3500}}},
    // FINLAND
    {17, kDialing, 0, {{200, 300}, {200, 300}, {200, 800}}},
    {17, kDialingSpecial, 0, {{650, 25}}},
    {17, kCalling, 0, {{990, 3990}}},
    {17, kRingback, 0, {{990, 3990}}},
    {17, kBusy, 0, {{330, 330}}},
    {17, kHolding, 0, {{990, 3990}}},
    {17, kFastBusy, 0, {{250, 250}}},
    {17, kCallwaiting, 0, {{200, 200}, {200, 8000}, {200, 200}, {200, D}}},
    // AUSTRIA
    {18, kDialing, 0, {}},
    {18, kDialingSpecial, 0, {{320, 10}}},
    {18, kCalling, 0, {{990, 3990}}},
    {18, kRingback, 0, {{990, 3990}}},
    {18, kBusy, 0, {{330, 330}}},
    {18, kHolding, 0, {{990, 3990}}},
    {18, kFastBusy, 0, {{150, 150}}},
    {18, kCallwaiting, 0, {{100, 1000}, {100, D}}},
    // IRELAND
    {19, kDialing, 0, {}},
    {19, kDialingSpecial, 0, {{320, 10}}},
    {19, kCalling, 4, {{400, 200}, {390, 2010}}},
    {19, kRingback, 4, {{400, 200}, {390, 2010}}},
    {19, kHolding, 0, {{990, 3990}}},
    {19, kFastBusy, 0, {{150, 150}}},
    {19, kCallwaiting, 0, {{100, 1000}, {100, D}}},
    // AUSTRALIA
    {20, kDialing, 0, {}},
    {20, kDialingSpecial, 0, {{320, 10}}},
    {20, kCalling, 4, {{400, 200}, {400, 2000}}},
    {20, kRingback, 0, {{400, 200}, {400, 2000}}},
    {20, kBusy, 0, {{375, 375}}},
    {20, kHolding, 4, {{400, 200}, {390, 2010}}},
    {20, kFastBusy, 0, {{375, 375}}},
    {20, kCallwaiting, 0, {{200, 200}, {200, D}}},
    {20, kIntrusion, 0, {{80, 14720}}},
    {20, kConference, 0, {{80, 14720}}},
    // NEWZEALAND
    {21, kDialing, 2, {}},
    {21, kDialingSpecial, 1, {{200, 400}, {2010, 390}}},
    {21, kCalling, 4, {{400, 200}, {400, 2000}}},
    {21, kRingback, 2, {{400, 200}, {400, 2000}}},
    {21, kBusy, 2, {{500, 500}}},
    {21, kHolding, 2, {{500, 500}}},
    {21, kFastBusy, 2, {{250, 250}}},
    {21, kCallwaiting, 7, {{200, 3000}, {200, 3000}, {200, 3000}, {200, D}}},
    {21, kIntrusion, 2, {{300, 4000}}},
    {21, kConference, 2, {{1000, 14720}, {360, 14720}}},
    {21, kConfirm, 2, {{100, 100}, {100, 100}, {100, 1500}}},
    // MALAYSIA
    {22, kDialing, 0, {}},
    {22, kDialingSpecial, 0, {}},
    {22, kCalling, 0, {{400, 200}, {400, 2000}}},
    {22, kRingback, 0, {{400, 200}, {400, 2000}}},
    {22, kHolding, 0, {{400, 200}, {400, 2000}}},
    {22, kFastBusy, 0, {{500, 500}}},
    {22, kCallwaiting, 0, {{100, 1000}, {100, D}}},
    {22, kIntrusion, 0, {{200, 200}}},
    // TURKEY
    {23, kDialing, 11, {}},
    {23, kDialingSpecial, 11, {{1000, 250}}},
    {23, kCalling, 11, {{2000, 4000}}},
    {23, kRingback, 11, {{2000, 4000}}},
    {23, kBusy, 11, {{500, 500}}},
    {23, kHolding, 11, {{2000, 4000}}},
    {23, kFastBusy, 11, {{200, 200}, {200, 200}, {200, 200}, {600, 200}}},
    {23, kCallwaiting, 11, {{200, 600}, {200, 8000}}},
    {23, kHoldingCisco, 11, {{100, 100}, {100, 100}, {100, 10000}}},
    {23, kZipzip, 11, {{100, 100}, {100, D}}},
    {23, kIntrusion, 11, {{200, 200}, {200, 1400}}},
    {23, kConference, 11, {{200, D}}},
    {23, kConfirm, 11, {{40, 40}}},
    // RUSSIA
    {24, kDialing, 0, {}},
    {24, kCalling, 0, {{800, 3200}}},
    {24, kRingback, 0, {{800, 3200}}},
    {24, kBusy, 0, {{400, 400}}},
    {24, kHolding, 0, {{800, 3200}}},
    {24, kCallwaiting, 0, {{200, 2000}}},
    // SOUTH AFRICA
    {25, kDialing, 12, {}},
    {25, kDialingSpecial, 12, {{260, 260}, {32760, 40}}},
    {25, kCalling, 12, {{400, 200}, {400, 2000}}},
    {25, kRingback, 12, {{400, 200}, {400, 2000}}},
    {25, kBusy, 2, {{500, 500}}},
    {25, kHolding, 12, {{400, 200}, {400, 2000}}},
    {25, kFastBusy, 2, {{250, 250}}},
    {25, kCallwaiting, 12, {{400, 4000}}},
    {25, kIntrusion, 2, {{150, 250}, {150, 1450}}},
    {25, kConference, 2, {{200, D}}},
    {25, kConfirm, 2, {{100, 100}, {100, 100}, {100, 1500}}},
    // BRAZIL
    {26, kDialing, 0, {}},
    {26, kCalling, 0, {{1000, 4000}}},
    {26, kRingback, 0, {{1000, 4000}}},
    {26, kBusy, 0, {{250, 250}}},
    {26, kHolding, 0, {{1000, 4000}}},
    {26, kFastBusy, 0, {{120, 140}}},
    {26, kCallwaiting, 0, {{60, 250}, {60, 5000}}},
    {26, kConfirm, 0, {{100, 100}, {100, 2000}}},
};

constexpr std::array<ToneEntry, kCountries * kKinds> BuildTable()
{
    std::array<ToneEntry, kCountries * kKinds> table{};
    for (const Cadence& c : kCadences) {
        for (unsigned row = c.row; row < (c.row == 0 ? kCountries : c.row + 1u); row++) {
            ToneEntry& e = table[row * kKinds + c.kind];
            const KindTraits& t = kTraits[c.kind];
            e = ToneEntry{static_cast<u16>(t.word | c.pair), c.lead ? c.lead : t.lead, t.autooff, 0, {}};
            for (unsigned i = 0; i < 4; i++) {
                e.cadence[2 * i] = c.steps[i].on;
                e.cadence[2 * i + 1] = c.steps[i].off;
            }
        }
    }
    return table;
}

constexpr std::array<ToneEntry, kCountries * kKinds> kTones = BuildTable();

// Tone frequencies in Hz by index; 10 to 15 are silent.
constexpr u16 kFrequencies[16] = {425, 350, 440, 410, 400, 450, 480, 620, 330, 440, 0, 0, 0, 0, 0, 0};
constexpr u8 kOff = 128;  // this attenuation or more switches a tone off
struct Pair {
    u8 f1, att1, f2, att2;
};
constexpr Pair kPairs[16] = {
    {0, 10, 15, kOff}, {2, 13, 1, 13}, {4, 16, 15, kOff}, {2, 13, 1, 13}, {5, 13, 4, 13}, {6, 14, 2, 14},
    {7, 8, 5, 8},      {2, 19, 15, kOff}, {7, 12, 6, 12}, {2, 8, 15, kOff}, {2, 10, 15, kOff},
    {5, 10, 15, kOff}, {5, 13, 1, 13},  {4, 10, 15, kOff}, {3, 10, 15, kOff}, {15, kOff, 15, kOff},
};

i16 Level(u8 attenuation)
{
    return attenuation >= kOff ? kToneLevelOff : static_cast<i16>(-256 * attenuation);
}

unsigned Lookup(const char* name, const char* const* names, unsigned n)
{
    if (name)
        for (unsigned i = 0; i < n; i++)
            if (strcmp(name, names[i]) == 0) return i;
    return 0;
}

struct DtmfDigit {
    char digit;
    u16 low, high;
};
constexpr DtmfDigit kDtmf[16] = {
    {'1', 697, 1209}, {'2', 697, 1336}, {'3', 697, 1477}, {'A', 697, 1633}, {'4', 770, 1209}, {'5', 770, 1336},
    {'6', 770, 1477}, {'B', 770, 1633}, {'7', 852, 1209}, {'8', 852, 1336}, {'9', 852, 1477}, {'C', 852, 1633},
    {'*', 941, 1209}, {'0', 941, 1336}, {'#', 941, 1477}, {'D', 941, 1633},
};

}  // namespace

unsigned ToneRecords(const char* toneKind, const char* country, unsigned* flags, DualTone* out)
{
    const ToneEntry& e = kTones[Lookup(country, kCountryNames, kCountries) * kKinds +
                                Lookup(toneKind, kKindNames, kKinds)];
    unsigned f = 0;
    if (e.word & kWordBoth) f |= TONE_BOTH;
    if (e.word & kWordPassthrough) f |= TONE_PASSTHROUGH;
    if (e.autooff) f |= TONE_AUTOOFF;
    unsigned n = 0;
    if (e.lead) out[n++] = DualTone{0, e.lead, 0, kToneLevelOff, 0, kToneLevelOff};
    const Pair& p = kPairs[e.word & 0x0F];
    unsigned step = 0;
    for (; step < 4; step++) {
        const u16 on = e.cadence[2 * step], off = e.cadence[2 * step + 1];
        if (on == 0) {
            if (off != D) f |= TONE_LOOP;
            break;
        }
        out[n++] = DualTone{on, off == D ? u16{0} : off, kFrequencies[p.f1], Level(p.att1), kFrequencies[p.f2],
                            Level(p.att2)};
    }
    if (step == 4) f |= TONE_LOOP;
    *flags = f;
    return n;
}

bool DtmfRecord(char digit, DualTone* out)
{
    for (const DtmfDigit& d : kDtmf) {
        if (d.digit != digit) continue;
        *out = DualTone{150, 150, d.low, -10, d.high, -8};
        return true;
    }
    return false;
}
