// Key expressions of index tags: parsing, the keys they give, and the order of numeric keys.
#include "dbf/Index.h"
#include "dbf/KeyExpr.h"
#include "dbf/Table.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace zep::dbf {
namespace {

// Tests parse key expressions against one table layout and check the text or numeric keys they
// give for a record, the reasons given for refusing bad ones, the byte order of encoded numbers
// and the padding of sought values. languageFields and record build that layout and a matching
// record. Each test calls KeyExpression::parse first, then evaluates, seeks or indexes only with
// what parse returned. The last test builds an Index over a live table, checks its order and
// positions, and then changes it in place with replace and insert.
std::vector<Field> languageFields()
{
    // LANGUAGE C(2), MSGNUM N(5), FORMNAME C(20), COMPNAME C(43), PROPNAME C(8),
    // plus a date, a logical and a float for the other cases.
    std::vector<Field> f = {{"LANGUAGE", 'C', 1, 2, 0},   {"MSGNUM", 'N', 3, 5, 0},   {"FORMNAME", 'C', 8, 20, 0},
                            {"COMPNAME", 'C', 28, 43, 0}, {"PROPNAME", 'C', 71, 8, 0}, {"WHEN", 'D', 79, 8, 0},
                            {"MAIN", 'L', 87, 1, 0},      {"WGT", 'F', 88, 6, 1},     {"NOTES", 'M', 94, 10, 0}};
    // Offsets run on from 1, after the deletion flag at 0; each is the previous offset plus its
    // length, e.g. FORMNAME at 3 + 5 = 8, and NOTES ends the 104-byte record at 94 + 10.
    return f;
}

// A record for languageFields() from its parts.
std::string record(const std::string &lang, const std::string &msg, const std::string &form, const std::string &when,
                   char main, const std::string &wgt)
{
    // The parts must have their field widths (lang 2, msg 5, when 8, wgt 6) for the offsets to
    // line up, and form must be at most 20 long; COMPNAME, PROPNAME and NOTES stay blank, giving 1
    // + 2 + 5 + 20 + 51 + 8 + 1 + 6 + 10 = 104 bytes.
    std::string r = " " + lang + msg + form + std::string(20 - form.size(), ' ') + std::string(43 + 8, ' ') + when
                    + main + wgt + std::string(10, ' ');
    return r;
}

TEST(KeyExpression, ParsesTheCatalogueForms)
{
    const auto fields = languageFields();
    const std::string rec = record("FR", " 8208", "frmTrack", "20250131", 'T', "  12.5");
    // STR pads on the left to its width and fills it with '*' when 8208 does not fit in 3. Without
    // a width it gives 10 characters, "      8208" being 6 spaces and 4 digits. With decimals it
    // writes 12.5 as " 12.50". Joined text fields keep their padded widths, so the last key is 2 +
    // 8 + 12 + 43 + 8 = 73 bytes, with the lowercase kept as stored.
    const struct {
        const char *expr;
        std::string key;
    } cases[] = {
        {"LANGUAGE+STR(MSGNUM,5)", "FR 8208"},
        {"language + str( msgnum , 6 )", "FR  8208"},
        {"STR(MSGNUM,3)", "***"},
        {"STR(WGT,6,2)", " 12.50"},
        {"STR(MSGNUM)", "      8208"},
        {"UPPER(FORMNAME)", "FRMTRACK            "},
        {"DTOS(WHEN)", "20250131"},
        {"MAIN", "T"},
        {"LANGUAGE+'|'+\"x\"", "FR|x"},
        {"(LANGUAGE)", "FR"},
        {"LANGUAGE+FORMNAME+COMPNAME+PROPNAME", "FRfrmTrack" + std::string(12 + 43 + 8, ' ')},
    };
    for (const auto &c : cases) {
        std::string error;
        auto e = KeyExpression::parse(c.expr, fields, error);
        ASSERT_TRUE(e) << c.expr << ": " << error;
        EXPECT_FALSE(e->numeric()) << c.expr;
        // keyLength, known from parse alone, must equal the length of the key evaluated from the
        // record in each case.
        EXPECT_EQ(e->keyLength(), c.key.size()) << c.expr;
        EXPECT_EQ(e->evaluate(rec.data()), c.key) << c.expr;
    }
    std::string error;
    // Adding two numeric fields gives a numeric key, 8208 + 12.5 = 8220.5, held in the
    // encodeNumber form rather than as text.
    auto n = KeyExpression::parse("MSGNUM+WGT", fields, error);
    ASSERT_TRUE(n) << error;
    EXPECT_TRUE(n->numeric());
    EXPECT_EQ(n->evaluate(rec.data()), KeyExpression::encodeNumber(8220.5));
}

TEST(KeyExpression, RejectsBadExpressionsWithAReason)
{
    const auto fields = languageFields();
    // A refused expression gives nullptr, and its error only has to contain the listed fragment.
    // Examples: a text field and a number cannot be joined by +, STR(MSGNUM,5,5) is refused for
    // its width, and 200 nested parentheses are refused as too deep.
    const struct {
        std::string expr;
        const char *why;
    } cases[] = {
        {"", "ends too early"},
        {"NOPE", "no field NOPE"},
        {"LANGUAGE+", "ends too early"},
        {"LANGUAGE+MSGNUM", "cannot be joined"},
        {"STR(LANGUAGE,5)", "STR takes a number"},
        {"STR(MSGNUM,0)", "STR width"},
        {"STR(MSGNUM,5,5)", "STR width"},
        {"STR(MSGNUM,WGT)", "are numbers"},
        {"UPPER(MSGNUM)", "UPPER takes one text"},
        {"DTOS(LANGUAGE)", "DTOS takes one date"},
        {"LEFT(LANGUAGE,1)", "unknown function LEFT"},
        {"'open", "not closed"},
        {"(LANGUAGE", "\")\" expected"},
        {"LANGUAGE)", "unexpected"},
        {"LANGUAGE $", "unexpected"},
        {"NOTES", "cannot be part of a key"},
        {"''", "empty key"},
        {std::string(200, '(') + "LANGUAGE" + std::string(200, ')'), "nested too deeply"},
        {"STR(MSGNUM,99999999999)", "too large"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(KeyExpression::parse(c.expr, fields, error), nullptr) << c.expr;
        EXPECT_NE(error.find(c.why), std::string::npos) << c.expr.substr(0, 40) << ": " << error;
    }
}

TEST(KeyExpression, NumericKeysSortLikeTheirNumbers)
{
    // The values span both signs, fractions below one and the extremes, in increasing order.
    std::vector<double> values = {-1e300, -12.5, -1, -0.001, 0, 0.001, 1, 2, 12.5, 100, 1e300};
    std::vector<std::string> keys;
    for (double v : values)
        keys.push_back(KeyExpression::encodeNumber(v));
    // Plain byte comparison of the encoded strings must give the numeric order, with no two values
    // sharing a key.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(KeyExpression::encodeNumber(-0.0), KeyExpression::encodeNumber(0));
}

TEST(KeyExpression, SoughtTextIsPaddedToTheKeyNotMatchedAsAPrefix)
{
    const auto fields = languageFields();
    std::string error;
    auto e = KeyExpression::parse("LANGUAGE+STR(MSGNUM,5)", fields, error);
    // soughtKey pads a shorter text with spaces to the 7-byte key (2 + 5), so "FR" seeks "FR     "
    // and not every key that starts with FR. Trailing spaces past the key width are dropped, but
    // another byte past it, or a number for a text key, makes the seek unusable.
    bool usable = false;
    EXPECT_EQ(e->soughtKey("FR", usable), "FR     ");
    EXPECT_TRUE(usable);
    EXPECT_EQ(e->soughtKey("FR 8208   ", usable), "FR 8208");
    EXPECT_TRUE(usable);
    e->soughtKey("FR 82081", usable);
    EXPECT_FALSE(usable);
    e->soughtKey(12.0, usable);
    EXPECT_FALSE(usable);

    // For a numeric key the text is read as a number, with leading spaces allowed, and then
    // encoded; text that is not a number is unusable.
    auto n = KeyExpression::parse("MSGNUM", fields, error);
    EXPECT_EQ(n->soughtKey("  42", usable), KeyExpression::encodeNumber(42));
    EXPECT_TRUE(usable);
    n->soughtKey("abc", usable);
    EXPECT_FALSE(usable);
}

TEST(Index, OrdersKeysWithTiesInRecordOrderAndStaysCurrent)
{
    test::TempDir dir;
    std::string error;
    // Each record is the deletion flag followed by the 3-byte key.
    ASSERT_TRUE(Table::create(dir.file("T.DBF"), {{"K", 'C', 3, 0}}, error));
    auto t = Table::open(dir.file("T.DBF"), Table::Mode::ReadWrite, error);
    for (const char *rec : {" BBB", " AAA", " BBB", " CCC", " AAA"})
        ASSERT_TRUE(t->appendRecord(rec, error));
    auto idx = Index::build(*t, KeyExpression::parse("K", t->fields(), error), error);
    ASSERT_TRUE(idx) << error;
    // Keys BBB, AAA, BBB, CCC, AAA for records 1 to 5 sort as AAA(2), AAA(5), BBB(1), BBB(3),
    // CCC(4), so equal keys keep ascending record numbers.
    const std::vector<std::uint32_t> expected = {2, 5, 1, 3, 4};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(idx->recnoAt(i), expected[i]);
    // lowerBound gives the position of the first key not below the value, 2 for BBB, and the size,
    // 5, when every key is smaller. find looks for a key and record pair, and it also returns the
    // size when that pair is absent.
    EXPECT_EQ(idx->lowerBound("BBB"), 2u);
    EXPECT_EQ(idx->lowerBound("ZZZ"), 5u);
    EXPECT_EQ(idx->find("BBB", 3), 3u);
    EXPECT_EQ(idx->find("BBB", 2), 5u); // not there

    // Record 1 changes from BBB to AAA; as the lowest record number it goes before records 2 and
    // 5.
    idx->replace(1, "BBB", "AAA"); // record 1 now sorts first among the AAA keys
    EXPECT_EQ(idx->recnoAt(0), 1u);
    EXPECT_EQ(idx->keyAt(0), "AAA");
    // AAB sorts after the three AAA entries (records 1, 2, 5) and before BBB, so it lands at
    // position 3.
    idx->insert(6, "AAB");
    EXPECT_EQ(idx->recnoAt(3), 6u);
    EXPECT_EQ(idx->size(), 6u);
}

} // namespace
} // namespace zep::dbf
