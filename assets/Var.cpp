/*
 * Maps glyph and clip positions to resource names. LoadPictures walks both glyph tables with one
 * index, and LoadVoices fills its arrays in VoiceTable order, so a row's position is its identity.
 * A row added here needs the matching count in Var.h raised: too many rows do not compile, while
 * too few leave null names at the end.
 */
#include "assets/Var.h"

namespace zentrovik {

// Constant data: nothing to build at start-up or release at exit, so a
// speaking thread may still read the tables while the process ends.

const std::array<TGlyphRow, kGlyphCount> GlyphTable = {{
    {"0", "fig0"},
    {"1", "fig1"},
    {"2", "fig2"},
    {"3", "fig3"},
    {"4", "fig4"},
    {"5", "fig5"},
    {"6", "fig6"},
    {"7", "fig7"},
    {"8", "fig8"},
    {"9", "fig9"},
    {"+", "fpls"},
    {"-", "fmin"},
    {"*", "fmul"},
    {":", "fdiv"},
    {"=", "fequ"},
    {"?", "fask"},
}};

// Must keep GlyphTable's order: index 12 loads fmul into Glyphs and fmuli into HotGlyphs.
const std::array<TGlyphRow, kGlyphCount> HotGlyphTable = {{
    {"0", "fig0i"},
    {"1", "fig1i"},
    {"2", "fig2i"},
    {"3", "fig3i"},
    {"4", "fig4i"},
    {"5", "fig5i"},
    {"6", "fig6i"},
    {"7", "fig7i"},
    {"8", "fig8i"},
    {"9", "fig9i"},
    {"+", "fplsi"},
    {"-", "fmini"},
    {"*", "fmuli"},
    {":", "fdivi"},
    {"=", "fequi"},
    {"?", "faski"},
}};

// Number n sits at row n, its "th" form at 10 + n and its item at 20 + n, so "item7" is row 27 and
// plays i7. Keys may differ from resource names: "letspress" is prs, "press" is prs2.
const std::array<TVoiceRow, kVoiceCount> VoiceTable = {{
    {"start0", "start"}, {"1", "f1"},       {"2", "f2"},       {"3", "f3"},
    {"4", "f4"},         {"5", "f5"},       {"6", "f6"},       {"7", "f7"},
    {"8", "f8"},         {"9", "f9"},       {"10", "f10"},     {"1th", "t1"},
    {"2th", "t2"},       {"3th", "t3"},     {"4th", "t4"},     {"5th", "t5"},
    {"6th", "t6"},       {"7th", "t7"},     {"8th", "t8"},     {"9th", "t9"},
    {"10th", "t10"},     {"item1", "i1"},   {"item2", "i2"},   {"item3", "i3"},
    {"item4", "i4"},     {"item5", "i5"},   {"item6", "i6"},   {"item7", "i7"},
    {"item8", "i8"},     {"item9", "i9"},   {"item10", "i10"}, {"letspress", "prs"},
    {"press", "prs2"},   {"+", "pls"},      {"-", "min"},      {"=", "equ"},
    {"ask", "ask"},      {"true", "tru"},   {"false", "fls"},  {"congratulation", "cng"},
    {"win", "win"},      {"umniza", "wum"}, {"molod", "wmo"},  {"figure", "fig"},
    {"ask0", "ask0"},    {"count", "cnt"},  {"bonus", "bns"},  {"bonus2", "bns2"},
    {"prize", "pri"},    {"st34", "st34"},  {"st56", "st56"},
}};

}  // namespace zentrovik
