// Text helpers: padding, trimming, digit filters, atoi, the compact tracking number, masks.
#include "data/TextUtil.h"

#include <gtest/gtest.h>

#include <climits>

namespace zep {
namespace {

TEST(TextUtil, CutsPadsAndTrims)
{
    EXPECT_EQ(CopyLeft("ABCDEF", 3), "ABC");
    EXPECT_EQ(CopyLeft("AB", 5), "AB");
    EXPECT_EQ(CopyLeft("AB", -1), "");
    EXPECT_EQ(CopyRight("ABCDEF", 2), "EF");
    EXPECT_EQ(CopyRight("AB", 5), "AB");
    EXPECT_EQ(lPad("12", 15, '0'), "000000000000012");
    // lPad never shortens text that is already longer than the width.
    EXPECT_EQ(lPad("123456", 3, '0'), "123456");
    EXPECT_EQ(rPad("AB", 4, ' '), "AB  ");
    EXPECT_EQ(LTrim("  \tA B "), "A B ");
    // The string is built with length 8 so the trailing NUL is part of it; RTrim strips it along
    // with CR, LF and spaces.
    EXPECT_EQ(RTrim(std::string(" A B \r\n\0", 8)), " A B");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(DeSpace(" K1A 0B1 "), "K1A0B1");
    // Only the digits are kept; the dot and the letter go too.
    EXPECT_EQ(NumOnly("(613) 555-01.23x"), "6135550123");
    EXPECT_TRUE(IsAlpha('q'));
    EXPECT_FALSE(IsAlpha('\xE9'));
    EXPECT_TRUE(IsNumber('7'));
    EXPECT_FALSE(IsNumber('a'));
    // UpperCase also changes bytes above 127, as the expected text shows.
    EXPECT_EQ(UpperCase("caf\xE9 \xFF"), "CAF\xC9 \x9F");
}

TEST(TextUtil, AtoiReadsLeadingDigitsOnly)
{
    // atoi skips leading blanks, takes one sign, then digits until the first other character; a
    // sign followed by a blank gives 0, and overflow stops at LLONG_MAX or LLONG_MIN.
    const std::pair<const char *, long long> cases[] = {
        {"123", 123},       {"  42abc", 42},   {"-7", -7},      {"+8", 8},          {"abc", 0},
        {"", 0},            {"0000000042", 42}, {" - 5", 0},     {"12 34", 12},      {"9999999999", 9999999999LL},
        {"99999999999999999999999", LLONG_MAX}, {"-99999999999999999999999", LLONG_MIN},
    };
    for (const auto &[text, value] : cases)
        EXPECT_EQ(atoi(text), value) << text;
}

TEST(TextUtil, Base26GivesAtMostElevenLettersAndDigits)
{
    const std::pair<const char *, const char *> cases[] = {
        // shipper 123456, serial 0000001 -> "AAAAB"; serial 9999999 -> the largest five letters used
        {"1Z1234560100000012", "123456AAAAB"},
        {"1z1234560199999990", "123456VWYXJ"},
        {"1Z 123456 01 0000025 7", "123456AAAAZ"},
        {"D1234567890", "D1234567890"},
        {"d12-34", "D1234"},
        {"1Z12345601ABCDEFG7", "601ABCDEFG7"},
        {"", ""},
    };
    for (const auto &[number, compact] : cases) {
        EXPECT_EQ(Base26(number), compact) << number;
        // Every compact form, whatever its input, stays within eleven characters.
        EXPECT_LE(Base26(number).size(), 11u);
    }
    // Different serials of one shipper never share a compact form.
    EXPECT_NE(Base26("1Z1234560100000012"), Base26("1Z1234560200000022"));
}

TEST(TextUtil, MyFormatLaysDigitsIntoTheMask)
{
    // Each 0 in the mask takes the next digit and other mask characters are copied; surplus digits
    // are dropped, missing ones leave spaces, and blank input gives an empty result.
    EXPECT_EQ(myFormat("123456", "00:00:00"), "12:34:56");
    EXPECT_EQ(myFormat("1234", "00:00:00"), "12:34:  ");
    EXPECT_EQ(myFormat("12345678", "00:00:00"), "12:34:56");
    EXPECT_EQ(myFormat("      ", "00:00:00"), "");
    EXPECT_EQ(myFormat("09:30", "00:00"), "09:30");
}

} // namespace
} // namespace zep
