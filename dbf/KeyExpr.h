// Index key expressions over the fields of a table: field names, "+" (concatenation of
// texts, addition of numbers), string literals, STR(n[, width[, decimals]]), UPPER(text)
// and DTOS(date). A key is a fixed number of bytes that sorts with memcmp: the text itself
// for a character expression, an order-preserving 8-byte form for a numeric one.
#pragma once

#include "dbf/Field.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zep::dbf {

class KeyExpression {
public:
    ~KeyExpression();
    KeyExpression(const KeyExpression &) = delete;
    KeyExpression &operator=(const KeyExpression &) = delete;

    // nullptr and a reason in `error` when `text` is not a valid expression over `fields`.
    static std::unique_ptr<KeyExpression> parse(std::string_view text, const std::vector<Field> &fields,
                                                std::string &error);

    const std::string &text() const { return m_text; }
    bool numeric() const;
    // Bytes in every key of this expression.
    size_t keyLength() const;

    // The key of record `rec`: keyLength() bytes.
    std::string evaluate(const char *rec) const;
    void evaluate(const char *rec, std::string &out) const;

    // The key that a sought text is compared with: for a character expression the text
    // padded with blanks to the key length (an exact match, never a prefix match), for a
    // numeric one the text read as a number. `usable` is false when no key can equal it
    // (a text longer than the key, a number sought in a character index, ...).
    std::string soughtKey(std::string_view text, bool &usable) const;
    std::string soughtKey(double number, bool &usable) const;

    // The order-preserving 8-byte form of a number.
    static std::string encodeNumber(double value);

    struct Node;

private:
    KeyExpression() = default;
    std::string m_text;
    std::unique_ptr<Node> m_root;
};

} // namespace zep::dbf
