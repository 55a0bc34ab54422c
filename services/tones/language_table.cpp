#include "services/tones/language_table.h"

#include <cstring>

namespace {

struct Language {
    const char* code2;
    const char* name;
    const char* code3;
};

// Bosnian, Serbian and Slovenian keep the two-letter codes "ba", "rs" and "si" that the
// localized texts were filed under, not those of ISO 639-1.
constexpr Language kLanguages[kLanguageRows] = {
    {"ba", "босански", "bos"},    {"ca", "Català", "cat"},     {"hr", "Hrvatski", "hrv"},
    {"cs", "Cestina", "ces"},     {"da", "Dansk", "dan"},      {"nl", "Nederlands", "nld"},
    {"en", "English", "eng"},     {"et", "Eesti", "est"},      {"eu", "Euskara", "eus"},
    {"fi", "Suomi", "fin"},       {"fr", "Français", "fra"},   {"de", "Deutsch", "deu"},
    {"hu", "Magyar", "hun"},      {"it", "Italiano", "ita"},   {"lv", "Latviešu", "lav"},
    {"mk", "македонски јазик", "mkd"}, {"no", "Norsk", "nor"}, {"pl", "Polski", "pol"},
    {"pt", "Português", "por"},   {"ro", "Română", "ron"},     {"ru", "Русский", "rus"},
    {"rs", "српски", "srp"},      {"sk", "slovenčina", "slk"}, {"si", "Slovenija", "slv"},
    {"es", "Español", "spa"},     {"sv", "Svenska", "swe"},    {"th", "ภาษาไทย", "tha"},
    {"tr", "Türkçe", "tur"},
};

}  // namespace

unsigned LanguageIndex(const char* code)
{
    if (!code) return kDefaultLanguageRow;
    const bool shortCode = strlen(code) < 3;
    for (unsigned i = 0; i < kLanguageRows; i++)
        if (strcmp(code, shortCode ? kLanguages[i].code2 : kLanguages[i].code3) == 0) return i;
    return kDefaultLanguageRow;
}

const char* LanguageNativeName(unsigned row)
{
    return row < kLanguageRows ? kLanguages[row].name : nullptr;
}
