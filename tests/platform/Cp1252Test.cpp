#include "platform/Cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace zep {
namespace {

TEST(Cp1252, EveryByteRoundTripsThroughUtf8)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(utf8ToCp1252(cp1252ToUtf8(all)), all);
}

TEST(Cp1252, ConvertsSingleCharactersBothWays)
{
    struct Case {
        const char *cp1252;
        const char *utf8;
    };
    const Case cases[] = {
        {"A", "A"},
        {"\xE9", "\xC3\xA9"},           // é
        {"\x80", "\xE2\x82\xAC"},       // €
        {"\x8C", "\xC5\x92"},           // Œ
        {"\x9F", "\xC5\xB8"},           // Ÿ
        {"\x81", "\xC2\x81"},           // undefined in Windows-1252: the C1 control
        {"\xA0", "\xC2\xA0"},
        {"\xFF", "\xC3\xBF"},           // ÿ
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(utf8ToCp1252(c.utf8), c.cp1252);
    }
}

TEST(Cp1252, CharactersOutsideWindows1252BecomeTheReplacement)
{
    EXPECT_EQ(utf8ToCp1252("a\xE6\xBC\xA2z"), "a?z");           // 漢
    EXPECT_EQ(utf8ToCp1252("a\xF0\x9F\x98\x80z"), "a?z");       // a four-byte character
    EXPECT_EQ(utf8ToCp1252("\xC2\x80"), "?");                   // U+0080: byte 0x80 is €
    EXPECT_EQ(utf8ToCp1252("\xE6\xBC\xA2", '_'), "_");
}

// Every malformed sequence turns into replacements only, without swallowing the character
// after it.
TEST(Cp1252, MalformedUtf8BecomesTheReplacement)
{
    const char *const malformed[] = {
        "\x80",             // lone continuation byte
        "\xBF\xBF",
        "\xC3",             // truncated sequences
        "\xE6\xBC",
        "\xF0\x9F\x98",
        "\xC1\x81",         // overlong 'A'
        "\xC0\x80",         // overlong NUL
        "\xE0\x81\x81",     // overlong 'A' in three bytes
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xFE",
        "\xFF",
    };
    for (const char *bad : malformed) {
        SCOPED_TRACE(bad);
        const std::string out = utf8ToCp1252(std::string("a") + bad + "z");
        ASSERT_GE(out.size(), 3u);
        EXPECT_EQ(out.front(), 'a');
        EXPECT_EQ(out.back(), 'z');
        EXPECT_EQ(out.find_first_not_of('?', 1), out.size() - 1) << out;
    }
}

TEST(Cp1252, TruncatedSequenceAtTheEndDoesNotReadPastIt)
{
    // The byte after the view would complete the sequence as "é".
    const std::string buffer = "a\xC3\xA9";
    EXPECT_EQ(utf8ToCp1252(std::string_view(buffer).substr(0, 2)), "a?");
    const std::string euro = "\xE2\x82\xAC";
    EXPECT_EQ(utf8ToCp1252(std::string_view(euro).substr(0, 2)), "??");
}

} // namespace
} // namespace zep
