// Fuzzes the key-expression parser and evaluator over a fixed set of fields.
#include "dbf/KeyExpr.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    using namespace zep::dbf;
    static const std::vector<Field> fields = {
        {"LANGUAGE", 'C', 1, 2, 0}, {"MSGNUM", 'N', 3, 5, 0}, {"WHEN", 'D', 8, 8, 0},
        {"MAIN", 'L', 16, 1, 0},    {"WGT", 'F', 17, 8, 2},   {"QTY", 'I', 25, 4, 0},
    };
    // A fixed record that the parsed expression is evaluated against.
    static const std::string record = " FR 8208202501 31T   12.50\x01\x02\x03\x04";
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    std::string error;
    auto expr = KeyExpression::parse(text, fields, error);
    if (!expr)
        return 0;
    const std::string key = expr->evaluate(record.data());
    // A key whose length differs from keyLength traps at once, which the fuzzer reports as a
    // crash.
    if (key.size() != expr->keyLength())
        __builtin_trap();
    bool usable = false;
    (void)expr->soughtKey(text, usable);
    (void)expr->soughtKey(1.5, usable);
    return 0;
}
