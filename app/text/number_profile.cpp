/*
 * Builds the constant number, unit and frequency tables of five languages, plus an empty table. A
 * build function per language fills a NumberProfile, using small helpers that turn UTF-8 literals
 * into Qt lists, and a public accessor keeps the result in a function-local static. The table is
 * therefore made on the first call, and later calls return the same object by reference. Nothing
 * here reads or converts text: the tables are plain data, and a field that a language does not set
 * keeps the default from its struct.
 */
#include "app/text/number_profile.h"

#include <initializer_list>

namespace parlavox::text {

namespace {

// A unit row: spoken forms are written with their words separated by single spaces.
UnitEntry unit(const char* symbol, std::initializer_list<const char*> forms, UnitRole role, bool takesDenominator,
               bool spaced, const char* label)
{
    UnitEntry entry;
    // The literals are decoded as UTF-8, so the compiler has to emit them as UTF-8 too; otherwise
    // "µg" and the accented words would be garbled.
    entry.symbol = QString::fromUtf8(symbol);
    // Each form becomes a list of words: "milligrammes" gives one word, "millimètres de mercure"
    // gives three. split() keeps empty parts by default, so a doubled space would put an empty
    // word into the form.
    for (const char* form : forms) entry.spokenForms.append(QString::fromUtf8(form).split(u' '));
    entry.role = role;
    entry.takesDenominator = takesDenominator;
    entry.spaced = spaced;
    // The label is given separately because it need not be the first form: the English "%" row
    // lists "per cent" first but is labelled "percent".
    entry.label = QString::fromUtf8(label);
    return entry;
}

// Unlike the forms in unit(), an entry is not split at spaces, so each literal passed here has to
// be a single word.
QStringList words(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* w : list) out.append(QString::fromUtf8(w));
    return out;
}

// The result is a list and not a hash, so it keeps the order of the rows and lets several words
// share a value, as "zéro" and "zero" both give 0. A repeated word would not be detected.
QList<QPair<QString, qint64>> valued(std::initializer_list<std::pair<const char*, qint64>> list)
{
    QList<QPair<QString, qint64>> out;
    for (const auto& [w, v] : list) out.append({QString::fromUtf8(w), v});
    return out;
}

// The reverse direction of valued(), for composing words from numbers. It holds the one spelling
// used in composition, so German 1 is "ein" here although "eins" and "eine" also mean 1.
QList<QPair<qint64, QString>> numbered(std::initializer_list<std::pair<qint64, const char*>> list)
{
    QList<QPair<qint64, QString>> out;
    for (const auto& [v, w] : list) out.append({v, QString::fromUtf8(w)});
    return out;
}

// Short names keep the unit rows readable. In "mg/kg", mg stands as numerator and kg as
// denominator; a unit marked B may take either place.
constexpr auto N = UnitRole::numerator;
constexpr auto D = UnitRole::denominator;
constexpr auto B = UnitRole::both;

// French has no single words for 17 to 19 or for 70, 80 and 90, so the value list stops at 60 and
// these numbers are sums or products of listed words: "dix-sept" is 10 + 7, "soixante-douze" is 60
// + 12, and "quatre-vingt-dix-sept" is 4 × 20 + 10 + 7 = 97.
NumberProfile buildFrench()
{
    NumberProfile p;
    auto& n = p.numberWords;
    // Spelling variants are separate rows. "vingts" is needed for "quatre-vingts", where the word
    // takes a plural s.
    n.values = valued({{"zéro", 0},    {"zero", 0},      {"un", 1},        {"une", 1},        {"deux", 2},
                       {"trois", 3},   {"quatre", 4},    {"cinq", 5},      {"six", 6},        {"sept", 7},
                       {"huit", 8},    {"neuf", 9},      {"dix", 10},      {"onze", 11},      {"douze", 12},
                       {"treize", 13}, {"quatorze", 14}, {"quinze", 15},   {"seize", 16},     {"vingt", 20},
                       {"vingts", 20}, {"trente", 30},   {"quarante", 40}, {"cinquante", 50}, {"soixante", 60}});
    n.hundredWords = words({"cent", "cents"});
    // Singular and plural are both listed with the same factor, so "un million" and "deux
    // millions" both scale by 1000000.
    n.scaleWords = valued({{"mille", 1000},
                           {"million", 1000000},
                           {"millions", 1000000},
                           {"milliard", 1000000000},
                           {"milliards", 1000000000}});
    n.conjunctions = words({"et"});
    n.decimalWords = words({"virgule"});
    n.rangeWords = words({"à", "a", "ou"});
    n.halfWords = words({"demi", "demie", "demis"});
    // These words are also in the value list. French uses them as articles too, so this second
    // list lets a lone "un" be told apart from other number words.
    n.oneWords = words({"un", "une"});
    n.decimalSeparator = QStringLiteral(",");
    // A smaller number before 20 multiplies it, where it would otherwise not fit: "quatre-vingts"
    // is 4 × 20 = 80. In the other order the parts add up, so "vingt-quatre" is 20 + 4 = 24.
    n.multiplierBases = {20};
    n.compoundWords = false;
    n.conjunctionPlace = ConjunctionPlace::afterTens; // vingt et un, soixante et onze
    // Only 1 and 11 may follow "et" inside a number: "soixante et onze" is 60 + 11 = 71, while
    // "vingt et deux" is not one number. An empty list would admit any atom that fits.
    n.conjunctionAtoms = {1, 11};

    p.unitTable.perWords = words({"par"});
    // "mètres" has a row of its own below, so without these words "deux mètres cubes" would look
    // like a length followed by a stray word.
    p.unitTable.powerWords = words({"carré", "carrés", "carrée", "carrées", "cube", "cubes"});
    // These units have no row in the table. They matter after a prefix spoken as a separate word:
    // "kilo" alone is a form of kg, but "kilo calories" is not a weight.
    p.unitTable.otherUnitWords = words({"calories", "calorie", "watts", "watt", "joules", "joule", "hertz", "pascals",
                                        "pascal", "volts", "volt", "octets", "octet"});
    // Some forms begin with another unit's whole form: "millimètres de mercure" starts with the mm
    // word, so the longer form has to win. Minutes and hours are denominators only, which gives
    // "mL/h" a meaning but leaves a plain duration such as "deux heures" without a unit match. The
    // rows that take no denominator are mmHg, UI and %, as in the other languages.
    p.unitTable.units = {
        unit("mmHg", {"millimètres de mercure", "millimètre de mercure"}, B, false, true, "millimètres de mercure"),
        unit("UI", {"unités internationales", "unité internationale"}, B, false, true, "unités internationales"),
        unit("%", {"pour cent"}, B, false, true, "pour cent"),
        unit("mg", {"milligrammes", "milligramme"}, B, true, true, "milligrammes"),
        unit("µg", {"microgrammes", "microgramme"}, B, true, true, "microgrammes"),
        unit("kg", {"kilogrammes", "kilogramme", "kilos", "kilo"}, B, true, true, "kilogrammes"),
        unit("g", {"grammes", "gramme"}, B, true, true, "grammes"),
        unit("mL", {"millilitres", "millilitre"}, B, true, true, "millilitres"),
        unit("cL", {"centilitres", "centilitre"}, B, true, true, "centilitres"),
        unit("dL", {"décilitres", "décilitre", "decilitres", "decilitre"}, B, true, true, "décilitres"),
        unit("L", {"litres", "litre"}, B, true, true, "litres"),
        unit("mmol", {"millimoles", "millimole"}, B, true, true, "millimoles"),
        unit("µmol", {"micromoles", "micromole"}, B, true, true, "micromoles"),
        unit("mol", {"moles", "mole"}, B, true, true, "moles"),
        unit("mEq", {"milliéquivalents", "milliéquivalent"}, B, true, true, "milliéquivalents"),
        unit("mm", {"millimètres", "millimètre"}, B, true, true, "millimètres"),
        unit("cm", {"centimètres", "centimètre"}, B, true, true, "centimètres"),
        unit("m", {"mètres", "mètre"}, B, true, true, "mètres"),
        unit("min", {"minutes", "minute"}, D, true, true, "minutes"),
        unit("h", {"heures", "heure"}, D, true, true, "heures"),
    };
    // The braces fill words, joiner and glued in the order of the struct, so reordering its fields
    // would change the meaning here. A space joins the figure and the word: "3 fois".
    p.frequencyWords = {words({"fois"}), QStringLiteral(" "), false};
    return p;
}

// English has a word for each number up to 19 and for each round ten, so other numbers below 100
// are plain sums: "forty five" is 40 + 5. No tens rule or multiplier base is set, and the lists of
// half words and one words stay empty.
NumberProfile buildEnglish()
{
    NumberProfile p;
    auto& n = p.numberWords;
    n.values = valued({{"zero", 0},     {"one", 1},      {"two", 2},        {"three", 3},     {"four", 4},
                       {"five", 5},     {"six", 6},      {"seven", 7},      {"eight", 8},     {"nine", 9},
                       {"ten", 10},     {"eleven", 11},  {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
                       {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19},
                       {"twenty", 20},  {"thirty", 30},  {"forty", 40},     {"fifty", 50},    {"sixty", 60},
                       {"seventy", 70}, {"eighty", 80},  {"ninety", 90}});
    n.hundredWords = words({"hundred"});
    // "billion" is 10^9 here. The same word means 10^12 in French and German, whose tables use
    // "milliard" and "milliarde" for 10^9, so scale rows must not be copied between languages.
    n.scaleWords = valued({{"thousand", 1000}, {"million", 1000000}, {"billion", 1000000000}});
    n.conjunctions = words({"and"});
    n.decimalWords = words({"point"});
    n.rangeWords = words({"to", "or"});
    // The only table with a point: "three point five" is written with ".", where the other
    // languages use a comma.
    n.decimalSeparator = QStringLiteral(".");
    n.compoundWords = false;
    // No list of allowed atoms is set, so any atom that fits may follow "and": "two thousand and
    // thirty" is 2000 + 30. After a round ten, as in "twenty and five", the word does not continue
    // the number.
    n.conjunctionPlace = ConjunctionPlace::afterHundreds; // one hundred and five

    p.unitTable.perWords = words({"per"});
    p.unitTable.powerWords = words({"squared", "cubed", "square", "cubic"});
    // Metres are listed here because this table has no row for them, unlike the French one. If a
    // row for them is added, these words should leave this list.
    p.unitTable.otherUnitWords = words({"metres", "meters", "metre", "meter", "calories", "calorie", "watts", "watt",
                                        "joules", "joule", "hertz", "pascals", "pascal", "volts", "volt", "bytes",
                                        "byte"});
    // British and American spellings share a row and so give the same symbol. The first rows are
    // numerators only, so they cannot follow "per". The "%" row is the only one in all the tables
    // with spaced set to false, which writes "5%" without a space.
    p.unitTable.units = {
        unit("mmHg", {"millimetres of mercury", "millimeters of mercury"}, N, false, true, "millimetres of mercury"),
        unit("IU", {"international units", "international unit"}, N, false, true, "international units"),
        unit("%", {"per cent", "percent"}, N, false, false, "percent"),
        unit("mg", {"milligrams", "milligram"}, B, true, true, "milligrams"),
        unit("µg", {"micrograms", "microgram"}, B, true, true, "micrograms"),
        unit("kg", {"kilograms", "kilogram", "kilos", "kilo"}, B, true, true, "kilograms"),
        unit("g", {"grams", "gram"}, B, true, true, "grams"),
        unit("mL", {"millilitres", "milliliters", "millilitre", "milliliter"}, B, true, true, "millilitres"),
        unit("dL", {"decilitres", "deciliters", "decilitre", "deciliter"}, B, true, true, "decilitres"),
        unit("L", {"litres", "liters", "litre", "liter"}, B, true, true, "litres"),
        unit("mmol", {"millimoles", "millimole"}, B, true, true, "millimoles"),
        unit("µmol", {"micromoles", "micromole"}, B, true, true, "micromoles"),
        unit("mEq", {"milliequivalents", "milliequivalent"}, B, true, true, "milliequivalents"),
        unit("mm", {"millimetres", "millimeters", "millimetre", "millimeter"}, B, true, true, "millimetres"),
        unit("cm", {"centimetres", "centimeters", "centimetre", "centimeter"}, B, true, true, "centimetres"),
        unit("min", {"minutes", "minute"}, D, true, true, "minutes"),
        unit("h", {"hours", "hour"}, D, true, true, "hours"),
    };
    p.frequencyWords = {words({"times"}), QStringLiteral(" "), false};
    return p;
}

// German writes numbers below a million as one word, with the unit before the ten, so this profile
// also carries the word parts and the rule for composing them. "zweihundertfünfundzwanzig" is 2 ×
// 100 + 5 + 20 = 225.
NumberProfile buildGerman()
{
    NumberProfile p;
    auto& n = p.numberWords;
    // Both "dreißig" and "dreissig" are listed, as are the inflected forms of 1: "eins" is used
    // when counting, "ein" and "eine" before a noun.
    n.values = valued({{"null", 0},      {"eins", 1},      {"ein", 1},       {"eine", 1},      {"zwei", 2},
                       {"drei", 3},      {"vier", 4},      {"fünf", 5},      {"sechs", 6},     {"sieben", 7},
                       {"acht", 8},      {"neun", 9},      {"zehn", 10},     {"elf", 11},      {"zwölf", 12},
                       {"dreizehn", 13}, {"vierzehn", 14}, {"fünfzehn", 15}, {"sechzehn", 16}, {"siebzehn", 17},
                       {"achtzehn", 18}, {"neunzehn", 19}, {"zwanzig", 20},  {"dreißig", 30},  {"dreissig", 30},
                       {"vierzig", 40},  {"fünfzig", 50},  {"sechzig", 60},  {"siebzig", 70},  {"achtzig", 80},
                       {"neunzig", 90}});
    // Spellings as they appear inside a composed ten. 1 has to be "ein", since 21 is
    // "einundzwanzig" and not "einsundzwanzig".
    n.unitWords = numbered({{1, "ein"},
                            {2, "zwei"},
                            {3, "drei"},
                            {4, "vier"},
                            {5, "fünf"},
                            {6, "sechs"},
                            {7, "sieben"},
                            {8, "acht"},
                            {9, "neun"}});
    n.tensWords = numbered({{20, "zwanzig"},
                            {30, "dreißig"},
                            {40, "vierzig"},
                            {50, "fünfzig"},
                            {60, "sechzig"},
                            {70, "siebzig"},
                            {80, "achtzig"},
                            {90, "neunzig"}});
    // Unit, joiner and ten are put together in that order: 25 is "fünf" + "und" + "zwanzig". The
    // two empty braces mean that no tens word is shortened and no unit changes its spelling.
    n.tensRule = TensRule{TensOrder::unitFirst, QStringLiteral("und"), {}, {}};
    n.hundredWords = words({"hundert"});
    // "tausend" is normally written inside the compound word, while "million" and "milliarde" are
    // separate nouns and therefore also need their plurals.
    n.scaleWords = valued({{"tausend", 1000},
                           {"million", 1000000},
                           {"millionen", 1000000},
                           {"milliarde", 1000000000},
                           {"milliarden", 1000000000}});
    n.decimalWords = words({"komma"});
    n.rangeWords = words({"bis", "oder"});
    // "eins" is left out on purpose of meaning: it is not an article, so a lone "eins" is a
    // number, while "ein" and "eine" may just introduce a noun.
    n.oneWords = words({"ein", "eine"});
    n.decimalSeparator = QStringLiteral(",");
    n.compoundWords = true;
    // "und" has two roles. Inside a word it is the joiner of the tens rule, so "fünfundzwanzig" is
    // 25; as a separate word it stands between two numbers. That is why the conjunctions stay
    // empty in this profile.
    n.pairWords = words({"und"});

    p.unitTable.perWords = words({"pro"});
    p.unitTable.powerWords = words({"quadrat", "kubik"});
    p.unitTable.otherUnitWords = words(
        {"meter", "kalorien", "kalorie", "watt", "wattstunden", "joule", "hertz", "pascal", "volt", "byte", "bytes"});
    // The forms are in lower case although German capitalises nouns, because they are meant to be
    // compared with lower-case words. Units such as "milligramm" have the same singular and plural
    // after a number and need only one form.
    p.unitTable.units = {
        unit("mmHg", {"millimeter quecksilbersäule"}, N, false, true, "millimeter quecksilbersäule"),
        unit("IE", {"internationale einheiten", "internationale einheit"}, N, false, true, "internationale einheiten"),
        unit("%", {"prozent"}, N, false, true, "prozent"),
        unit("mg", {"milligramm"}, B, true, true, "milligramm"),
        unit("µg", {"mikrogramm"}, B, true, true, "mikrogramm"),
        unit("kg", {"kilogramm", "kilo"}, B, true, true, "kilogramm"),
        unit("g", {"gramm"}, B, true, true, "gramm"),
        unit("mL", {"milliliter"}, B, true, true, "milliliter"),
        unit("dL", {"deziliter"}, B, true, true, "deziliter"),
        unit("L", {"liter"}, B, true, true, "liter"),
        unit("mmol", {"millimol"}, B, true, true, "millimol"),
        unit("µmol", {"mikromol"}, B, true, true, "mikromol"),
        unit("mm", {"millimeter"}, B, true, true, "millimeter"),
        unit("cm", {"zentimeter"}, B, true, true, "zentimeter"),
        unit("min", {"minuten", "minute"}, D, true, true, "minuten"),
        unit("h", {"stunden", "stunde"}, D, true, true, "stunden"),
    };
    // German joins figure and word with a hyphen, "3-mal", and usually writes the spoken form as
    // one word, "dreimal". This is the only profile with glued set.
    p.frequencyWords = {words({"mal"}), QStringLiteral("-"), true};
    return p;
}

// Italian also writes numbers as one word, but with the ten first and nothing between the parts:
// "venticinque" is "venti" + "cinque", 20 + 5.
NumberProfile buildItalian()
{
    NumberProfile p;
    auto& n = p.numberWords;
    n.values = valued({{"zero", 0},       {"uno", 1},          {"un", 1},        {"una", 1},      {"due", 2},
                       {"tre", 3},        {"quattro", 4},      {"cinque", 5},    {"sei", 6},      {"sette", 7},
                       {"otto", 8},       {"nove", 9},         {"dieci", 10},    {"undici", 11},  {"dodici", 12},
                       {"tredici", 13},   {"quattordici", 14}, {"quindici", 15}, {"sedici", 16},  {"diciassette", 17},
                       {"diciotto", 18},  {"diciannove", 19},  {"venti", 20},    {"trenta", 30},  {"quaranta", 40},
                       {"cinquanta", 50}, {"sessanta", 60},    {"settanta", 70}, {"ottanta", 80}, {"novanta", 90}});
    n.unitWords = numbered({{1, "uno"},
                            {2, "due"},
                            {3, "tre"},
                            {4, "quattro"},
                            {5, "cinque"},
                            {6, "sei"},
                            {7, "sette"},
                            {8, "otto"},
                            {9, "nove"}});
    n.tensWords = numbered({{20, "venti"},
                            {30, "trenta"},
                            {40, "quaranta"},
                            {50, "cinquanta"},
                            {60, "sessanta"},
                            {70, "settanta"},
                            {80, "ottanta"},
                            {90, "novanta"}});
    // Before 1 and 8 the ten loses its last vowel: 21 is "vent" + "uno" and 28 is "vent" + "otto".
    // In a composed ten 3 takes an accent, so 23 is "ventitré", while the plain "tre" stays in
    // unitWords.
    n.tensRule = TensRule{TensOrder::tenFirst, QString(), {1, 8}, {{3, QStringLiteral("tré")}}};
    n.hundredWords = words({"cento"});
    // "mille" is a single thousand and "mila" follows a multiplier, as in "duemila", 2 × 1000.
    // Both carry the factor 1000.
    n.scaleWords = valued({{"mille", 1000}, {"mila", 1000}, {"milione", 1000000}, {"milioni", 1000000}});
    n.decimalWords = words({"virgola"});
    n.rangeWords = words({"a", "o"});
    n.halfWords = words({"mezzo", "mezza"});
    n.oneWords = words({"un", "uno", "una"});
    n.decimalSeparator = QStringLiteral(",");
    n.compoundWords = true;
    n.pairWords = words({"e"});

    // "per" is also the first word of the form "per cento", and "cento" alone is a hundred word.
    // The percent form must be recognised as a whole, or "cinque per cento" would look like 5, a
    // per-word and 100.
    p.unitTable.perWords = words({"per", "al"});
    p.unitTable.powerWords = words(
        {"quadrati", "quadrato", "quadrate", "quadrata", "cubi", "cubo", "cubici", "cubico", "cubiche", "cubica"});
    p.unitTable.otherUnitWords = words(
        {"metri", "metro", "calorie", "caloria", "watt", "joule", "hertz", "pascal", "volt", "byte"});
    p.unitTable.units = {
        unit("mmHg", {"millimetri di mercurio"}, N, false, true, "millimetri di mercurio"),
        unit("UI", {"unità internazionali", "unità internazionale"}, N, false, true, "unità internazionali"),
        unit("%", {"per cento"}, N, false, true, "per cento"),
        unit("mg", {"milligrammi", "milligrammo"}, B, true, true, "milligrammi"),
        unit("µg", {"microgrammi", "microgrammo"}, B, true, true, "microgrammi"),
        unit("kg", {"chilogrammi", "chilogrammo", "chili", "chilo"}, B, true, true, "chilogrammi"),
        unit("g", {"grammi", "grammo"}, B, true, true, "grammi"),
        unit("mL", {"millilitri", "millilitro"}, B, true, true, "millilitri"),
        unit("dL", {"decilitri", "decilitro"}, B, true, true, "decilitri"),
        unit("L", {"litri", "litro"}, B, true, true, "litri"),
        unit("mmol", {"millimoli", "millimole"}, B, true, true, "millimoli"),
        unit("µmol", {"micromoli", "micromole"}, B, true, true, "micromoli"),
        unit("mm", {"millimetri", "millimetro"}, B, true, true, "millimetri"),
        unit("cm", {"centimetri", "centimetro"}, B, true, true, "centimetri"),
        unit("min", {"minuti", "minuto"}, D, true, true, "minuti"),
        unit("h", {"ore", "ora"}, D, true, true, "ore"),
    };
    p.frequencyWords = {words({"volte", "volta"}), QStringLiteral(" "), false};
    return p;
}

// Spanish writes 21 to 29 as single words and has fused, partly irregular hundreds such as
// "quinientos". They are all listed as values, so no tens rule or splitting of compounds is
// needed. From 31 on, tens and units are separate words.
NumberProfile buildSpanish()
{
    NumberProfile p;
    auto& n = p.numberWords;
    n.values = valued({{"cero", 0},
                       {"uno", 1},
                       {"un", 1},
                       {"una", 1},
                       {"dos", 2},
                       {"tres", 3},
                       {"cuatro", 4},
                       {"cinco", 5},
                       {"seis", 6},
                       {"siete", 7},
                       {"ocho", 8},
                       {"nueve", 9},
                       {"diez", 10},
                       {"once", 11},
                       {"doce", 12},
                       {"trece", 13},
                       {"catorce", 14},
                       {"quince", 15},
                       {"dieciséis", 16},
                       {"dieciseis", 16},
                       {"diecisiete", 17},
                       {"dieciocho", 18},
                       {"diecinueve", 19},
                       {"veinte", 20},
                       {"veintiuno", 21},
                       {"veintiún", 21},
                       {"veintiun", 21},
                       {"veintiuna", 21},
                       {"veintidós", 22},
                       {"veintidos", 22},
                       {"veintitrés", 23},
                       {"veintitres", 23},
                       {"veinticuatro", 24},
                       {"veinticinco", 25},
                       {"veintiséis", 26},
                       {"veintiseis", 26},
                       {"veintisiete", 27},
                       {"veintiocho", 28},
                       {"veintinueve", 29},
                       {"treinta", 30},
                       {"cuarenta", 40},
                       {"cincuenta", 50},
                       {"sesenta", 60},
                       {"setenta", 70},
                       {"ochenta", 80},
                       {"noventa", 90},
                       {"doscientos", 200},
                       {"trescientos", 300},
                       {"cuatrocientos", 400},
                       {"quinientos", 500},
                       {"seiscientos", 600},
                       {"setecientos", 700},
                       {"ochocientos", 800},
                       {"novecientos", 900}});
    // "cien" is used for exactly 100 and before a scale word, "ciento" before a smaller number:
    // "ciento cinco" is 100 + 5. The hundreds from 200 up are in the value list instead.
    n.hundredWords = words({"cien", "ciento"});
    // There is no row for 10^9, which Spanish expresses with two scale words, "mil millones", 1000
    // × 1000000.
    n.scaleWords = valued({{"mil", 1000}, {"millón", 1000000}, {"millon", 1000000}, {"millones", 1000000}});
    n.conjunctions = words({"y"});
    n.decimalWords = words({"coma"});
    n.rangeWords = words({"a", "o"});
    n.halfWords = words({"medio", "media"});
    n.oneWords = words({"un", "una", "uno"});
    n.decimalSeparator = QStringLiteral(",");
    n.compoundWords = false;
    // Unlike in French, no atoms are listed, so "y" may be followed by any unit that fits, from
    // "treinta y uno" to "noventa y nueve".
    n.conjunctionPlace = ConjunctionPlace::afterTens; // treinta y cinco

    // As in Italian, the per-word also opens the percent form, "por ciento", whose second word is
    // a hundred word.
    p.unitTable.perWords = words({"por"});
    p.unitTable.powerWords = words({"cuadrados", "cuadrado", "cuadradas", "cuadrada", "cúbicos", "cúbico", "cubicos",
                                    "cubico", "cúbicas", "cúbica"});
    p.unitTable.otherUnitWords = words({"metros", "metro",    "calorías", "caloría", "calorias", "caloria", "vatios",
                                        "vatio",  "watts",    "watt",     "julios",  "joules",   "joule",   "hercios",
                                        "hertz",  "pascales", "pascal",   "voltios", "voltio",   "bytes"});
    // Some forms also appear without their accent, such as "milimetros" beside "milímetros", as
    // separate entries of the same row.
    p.unitTable.units = {
        unit("mmHg", {"milímetros de mercurio", "milimetros de mercurio"}, N, false, true, "milímetros de mercurio"),
        unit("UI", {"unidades internacionales", "unidad internacional"}, N, false, true, "unidades internacionales"),
        unit("%", {"por ciento"}, N, false, true, "por ciento"),
        unit("mg", {"miligramos", "miligramo"}, B, true, true, "miligramos"),
        unit("µg", {"microgramos", "microgramo"}, B, true, true, "microgramos"),
        unit("kg", {"kilogramos", "kilogramo", "kilos", "kilo"}, B, true, true, "kilogramos"),
        unit("g", {"gramos", "gramo"}, B, true, true, "gramos"),
        unit("mL", {"mililitros", "mililitro"}, B, true, true, "mililitros"),
        unit("dL", {"decilitros", "decilitro"}, B, true, true, "decilitros"),
        unit("L", {"litros", "litro"}, B, true, true, "litros"),
        unit("mmol", {"milimoles", "milimol"}, B, true, true, "milimoles"),
        unit("µmol", {"micromoles", "micromol"}, B, true, true, "micromoles"),
        unit("mm", {"milímetros", "milimetros", "milímetro"}, B, true, true, "milímetros"),
        unit("cm", {"centímetros", "centimetros", "centímetro"}, B, true, true, "centímetros"),
        unit("min", {"minutos", "minuto"}, D, true, true, "minutos"),
        unit("h", {"horas", "hora"}, D, true, true, "horas"),
    };
    p.frequencyWords = {words({"veces", "vez"}), QStringLiteral(" "), false};
    return p;
}

} // namespace

const NumberProfile& frenchNumberProfile()
{
    // A local static is initialised once even if several threads make the first call. The
    // reference stays valid until static objects are destroyed at exit, so callers may keep it
    // without owning anything.
    static const NumberProfile profile = buildFrench();
    return profile;
}

const NumberProfile& englishNumberProfile()
{
    static const NumberProfile profile = buildEnglish();
    return profile;
}

const NumberProfile& germanNumberProfile()
{
    static const NumberProfile profile = buildGerman();
    return profile;
}

const NumberProfile& italianNumberProfile()
{
    static const NumberProfile profile = buildItalian();
    return profile;
}

const NumberProfile& spanishNumberProfile()
{
    static const NumberProfile profile = buildSpanish();
    return profile;
}

const NumberProfile& emptyNumberProfile()
{
    // Default-constructed, so both lists tested by supportsMeasurements() are empty and it returns
    // false. It is static so that the returned reference outlives the call, as with the other
    // accessors.
    static const NumberProfile profile;
    return profile;
}

} // namespace parlavox::text
