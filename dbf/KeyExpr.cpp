/*
 * Compiles a dBASE-style key expression into a tree of Node objects and evaluates it against
 * record buffers to build index keys. Parser is a recursive-descent parser over `term { + term }`,
 * where a term is a parenthesised expression, a quoted text, an unsigned integer, a field name or
 * a call of STR, UPPER or DTOS. It checks types and computes each text node's byte length as it
 * builds. A numeric root is evaluated with value() and turned into 8 bytes by encodeNumber so that
 * memcmp orders keys as numbers; any other root concatenates fixed-length text through appendText.
 */
#include "dbf/KeyExpr.h"

#include "platform/Cp1252.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace zep::dbf {

namespace {

// These cap the byte length of a text key and the nesting of parentheses and call arguments, which
// bounds the parser's recursion.
constexpr size_t kMaxKeyLength = 1024;
constexpr int kMaxDepth = 32;

// Date is a D field's stored text; it can be joined to text with + and passed to UPPER or DTOS.
enum class Type { Char, Number, Date };

} // namespace

struct KeyExpression::Node {
    enum class Kind { Field, Literal, Number, Plus, Str, Upper, Dtos };
    Kind kind = Kind::Literal;
    Type type = Type::Char;
    size_t length = 0; // bytes of a character result
    // Points into the field list given to parse(), which must outlive the expression.
    const Field *field = nullptr;
    std::string literal;
    double number = 0;
    int width = 10;
    int decimals = 0;
    std::vector<std::unique_ptr<Node>> args;

    void appendText(const char *rec, std::string &out) const;
    double value(const char *rec) const;
};

double KeyExpression::Node::value(const char *rec) const
{
    // Numbers come only from numeric fields, integer literals and sums of numbers; the other kinds
    // give 0.
    switch (kind) {
    case Kind::Field:
        return numberValue(rec, *field);
    case Kind::Number:
        return number;
    case Kind::Plus:
        return args[0]->value(rec) + args[1]->value(rec);
    default:
        return 0;
    }
}

void KeyExpression::Node::appendText(const char *rec, std::string &out) const
{
    switch (kind) {
    case Kind::Field:
        // A logical field becomes one byte, T or F, matching the length 1 the parser gave it;
        // other fields append their stored bytes as they are.
        if (field->type == 'L')
            out += logicalValue(rec, *field) ? 'T' : 'F';
        else
            out.append(rec + field->offset, length);
        return;
    case Kind::Literal:
        out += literal;
        return;
    case Kind::Plus:
        args[0]->appendText(rec, out);
        args[1]->appendText(rec, out);
        return;
    // A D field already stores CCYYMMDD, so DTOS appends its bytes unchanged.
    case Kind::Dtos:
        args[0]->appendText(rec, out);
        return;
    case Kind::Upper: {
        // Only the bytes this node's argument appends are passed through upper1252; text added
        // before is left alone.
        const size_t from = out.size();
        args[0]->appendText(rec, out);
        for (size_t i = from; i < out.size(); ++i)
            out[i] = upper1252(out[i]);
        return;
    }
    case Kind::Str: {
        const std::string text = formatNumber(args[0]->value(rec), width, decimals);
        // A number that does not fit gives `width` asterisks, so the key keeps its length: STR(n,
        // 3) of 12345 is "***".
        out += text.empty() ? std::string(static_cast<size_t>(width), '*') : text;
        return;
    }
    case Kind::Number:
        return;
    }
}

namespace {

using Node = KeyExpression::Node;

class Parser {
public:
    Parser(std::string_view text, const std::vector<Field> &fields)
        : m_text(text), m_fields(fields)
    {
    }

    std::unique_ptr<Node> parseAll(std::string &error)
    {
        auto node = expression(0);
        skipBlanks();
        // Text left over after a complete expression is an error. For example, "1.5" parses as 1
        // and then stops at the point.
        if (node && m_pos < m_text.size())
            fail("unexpected \"" + std::string(m_text.substr(m_pos, 1)) + "\"");
        if (!m_error.empty()) {
            error = "key expression \"" + std::string(m_text) + "\": " + m_error;
            return nullptr;
        }
        return node;
    }

private:
    // Keeps only the first error and returns nullptr, so a parse step can `return fail(...)` and
    // every caller up the chain sees failure.
    std::nullptr_t fail(const std::string &why)
    {
        if (m_error.empty())
            m_error = why;
        return nullptr;
    }

    void skipBlanks()
    {
        while (m_pos < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_pos])))
            ++m_pos;
    }

    bool accept(char c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    std::unique_ptr<Node> expression(int depth)
    {
        // Depth grows only inside parentheses and call arguments, so a long chain of + does not
        // count against it.
        if (depth > kMaxDepth)
            return fail("nested too deeply");
        auto left = term(depth);
        while (left && accept('+')) {
            auto right = term(depth);
            if (!right)
                return nullptr;
            left = plus(std::move(left), std::move(right));
        }
        return left;
    }

    std::unique_ptr<Node> plus(std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        // Two numbers add, and two texts or dates join with their lengths added; mixing a number
        // with text is refused.
        const bool numbers = a->type == Type::Number && b->type == Type::Number;
        if (!numbers && (a->type == Type::Number || b->type == Type::Number))
            return fail("a number cannot be joined to a text (use STR)");
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Plus;
        node->type = numbers ? Type::Number : Type::Char;
        node->length = numbers ? 0 : a->length + b->length;
        if (node->length > kMaxKeyLength)
            return fail("the key is too long");
        node->args.push_back(std::move(a));
        node->args.push_back(std::move(b));
        return node;
    }

    std::unique_ptr<Node> term(int depth)
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return fail("the expression ends too early");
        const char c = m_text[m_pos];
        if (c == '(') {
            ++m_pos;
            auto inner = expression(depth + 1);
            if (inner && !accept(')'))
                return fail("\")\" expected");
            return inner;
        }
        if (c == '"' || c == '\'')
            return literal(c);
        if (std::isdigit(static_cast<unsigned char>(c)))
            return numberLiteral();
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
            return nameOrCall(depth);
        return fail("unexpected \"" + std::string(1, c) + "\"");
    }

    std::unique_ptr<Node> literal(char quote)
    {
        // There is no escape: the literal ends at the next quote of the same kind, so 'a"b' is the
        // three bytes a"b.
        const size_t end = m_text.find(quote, m_pos + 1);
        if (end == std::string_view::npos)
            return fail("a text literal is not closed");
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Literal;
        node->literal = std::string(m_text.substr(m_pos + 1, end - m_pos - 1));
        node->length = node->literal.size();
        m_pos = end + 1;
        if (node->length > kMaxKeyLength)
            return fail("the key is too long");
        return node;
    }

    std::unique_ptr<Node> numberLiteral()
    {
        int value = 0;
        const char *begin = m_text.data() + m_pos;
        // Only unsigned int literals are read, since a '-' cannot start a term. A value beyond
        // int's range fails, and a point or further text is left for the caller.
        auto [ptr, ec] = std::from_chars(begin, m_text.data() + m_text.size(), value);
        if (ec != std::errc())
            return fail("a number is too large");
        m_pos += static_cast<size_t>(ptr - begin);
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Number;
        node->type = Type::Number;
        node->number = value;
        return node;
    }

    std::string name()
    {
        const size_t start = m_pos;
        while (m_pos < m_text.size()
               && (std::isalnum(static_cast<unsigned char>(m_text[m_pos])) || m_text[m_pos] == '_'))
            ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }

    std::unique_ptr<Node> nameOrCall(int depth)
    {
        const std::string id = name();
        // A name followed by '(' is a function call; otherwise it must name a field, compared
        // without regard to case, and the first match is used.
        if (accept('('))
            return call(id, depth);
        for (const Field &f : m_fields) {
            if (sameName(f.name, id))
                return fieldNode(f);
        }
        return fail("no field " + id);
    }

    std::unique_ptr<Node> fieldNode(const Field &f)
    {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Field;
        node->field = &f;
        // Numeric fields have no text length; their keys use the 8-byte encoding.
        if (isNumeric(f)) {
            node->type = Type::Number;
        } else if (f.type == 'C' || f.type == 'D' || f.type == 'L') {
            node->type = f.type == 'D' ? Type::Date : Type::Char;
            node->length = f.type == 'L' ? 1 : static_cast<size_t>(f.length);
        } else {
            return fail("field " + f.name + " of type " + f.type + " cannot be part of a key");
        }
        return node;
    }

    std::unique_ptr<Node> call(const std::string &fn, int depth)
    {
        std::vector<std::unique_ptr<Node>> args;
        // An empty argument list is parsed here and then refused by each function's argument
        // count.
        if (!accept(')')) {
            do {
                auto arg = expression(depth + 1);
                if (!arg)
                    return nullptr;
                args.push_back(std::move(arg));
            } while (accept(','));
            if (!accept(')'))
                return fail("\")\" expected after the arguments of " + fn);
        }
        if (sameName(fn, "STR"))
            return strCall(std::move(args));
        if (sameName(fn, "UPPER"))
            return unary(Node::Kind::Upper, std::move(args), Type::Char, "UPPER takes one text");
        if (sameName(fn, "DTOS"))
            return unary(Node::Kind::Dtos, std::move(args), Type::Date, "DTOS takes one date");
        return fail("unknown function " + fn);
    }

    std::unique_ptr<Node> unary(Node::Kind kind, std::vector<std::unique_ptr<Node>> args, Type wanted,
                                const char *usage)
    {
        // UPPER takes text or a date, while DTOS takes only a date. Both produce text as long as
        // their argument.
        if (args.size() != 1 || (args[0]->type != wanted && !(wanted == Type::Char && args[0]->type == Type::Date)))
            return fail(usage);
        auto node = std::make_unique<Node>();
        node->kind = kind;
        node->type = Type::Char;
        node->length = args[0]->length;
        node->args = std::move(args);
        return node;
    }

    std::unique_ptr<Node> strCall(std::vector<std::unique_ptr<Node>> args)
    {
        if (args.empty() || args.size() > 3 || args[0]->type != Type::Number)
            return fail("STR takes a number, then optionally a width and decimals");
        for (size_t i = 1; i < args.size(); ++i) {
            // Width and decimals must be integer literals, so STR(n, 5 + 1) is refused because its
            // width is a sum.
            if (args[i]->kind != Node::Kind::Number)
                return fail("the width and decimals of STR are numbers");
        }
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Str;
        node->type = Type::Char;
        node->width = args.size() > 1 ? static_cast<int>(args[1]->number) : 10;
        node->decimals = args.size() > 2 ? static_cast<int>(args[2]->number) : 0;
        // For example, STR(n, 8, 2) is accepted with an 8-byte result, while STR(n, 2, 2) is
        // refused.
        if (node->width < 1 || node->width > 255 || node->decimals < 0 || node->decimals >= node->width)
            return fail("STR width must be 1 to 255 and more than its decimals");
        node->length = static_cast<size_t>(node->width);
        node->args = std::move(args);
        return node;
    }

    std::string_view m_text;
    const std::vector<Field> &m_fields;
    size_t m_pos = 0;
    std::string m_error;
};

} // namespace

KeyExpression::~KeyExpression() = default;

std::unique_ptr<KeyExpression> KeyExpression::parse(std::string_view text, const std::vector<Field> &fields,
                                                    std::string &error)
{
    Parser parser(text, fields);
    auto root = parser.parseAll(error);
    if (!root)
        return nullptr;
    // A text expression of length 0, such as "", would give empty keys and is refused.
    if (root->type == Type::Char && root->length == 0) {
        error = "key expression \"" + std::string(text) + "\" gives an empty key";
        return nullptr;
    }
    std::unique_ptr<KeyExpression> expr(new KeyExpression);
    expr->m_text = std::string(text);
    expr->m_root = std::move(root);
    return expr;
}

bool KeyExpression::numeric() const
{
    return m_root->type == Type::Number;
}

size_t KeyExpression::keyLength() const
{
    return numeric() ? 8 : m_root->length;
}

std::string KeyExpression::evaluate(const char *rec) const
{
    std::string out;
    evaluate(rec, out);
    return out;
}

void KeyExpression::evaluate(const char *rec, std::string &out) const
{
    // The output is cleared so that a buffer reused across records holds only this record's key.
    out.clear();
    if (numeric())
        out = encodeNumber(m_root->value(rec));
    else
        m_root->appendText(rec, out);
}

std::string KeyExpression::encodeNumber(double value)
{
    // NaN and both zeros share one key, so -0 and NaN do not sort apart from 0.
    if (std::isnan(value) || value == 0)
        value = 0; // one key for 0, -0 and NaN
    std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // Setting the sign bit of positives and inverting every bit of negatives makes the unsigned
    // order match the numeric order. Positives land above every negative, and among negatives a
    // larger magnitude inverts to a smaller value, so -2 sorts below -1.
    bits = (bits & (std::uint64_t(1) << 63)) ? ~bits : bits | (std::uint64_t(1) << 63);
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[static_cast<size_t>(i)] = static_cast<char>((bits >> (56 - 8 * i)) & 0xFF);
    return out;
}

std::string KeyExpression::soughtKey(std::string_view text, bool &usable) const
{
    usable = true;
    if (numeric()) {
        size_t i = 0;
        while (i < text.size() && text[i] == ' ')
            ++i;
        double value = 0;
        const char *begin = text.data() + i;
        // Unlike field parsing, this accepts an exponent; text that is not a number gives the key
        // for 0 with usable false.
        auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
        if (ec != std::errc() || ptr == begin) {
            usable = false;
            return encodeNumber(0);
        }
        return encodeNumber(value);
    }
    const size_t len = keyLength();
    // A longer text is cut to the key length and is usable only when the cut part is blanks; a
    // shorter one is padded, so with key length 5, "AB" becomes "AB   ".
    if (text.size() > len) {
        for (size_t i = len; i < text.size(); ++i) {
            if (text[i] != ' ')
                usable = false;
        }
        return std::string(text.substr(0, len));
    }
    std::string key(text);
    key.resize(len, ' ');
    return key;
}

std::string KeyExpression::soughtKey(double number, bool &usable) const
{
    // A number can only be sought in a numeric key; for a text key the result is all blanks, with
    // usable false.
    usable = numeric();
    return usable ? encodeNumber(number) : std::string(keyLength(), ' ');
}

} // namespace zep::dbf
