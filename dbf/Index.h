// An index tag kept in memory: the keys of every record of a table, in key order with ties
// in record order. Built from a key expression when a table is opened with the tag and
// kept current by the writes made through the same handle.
#pragma once

#include "dbf/KeyExpr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zep::dbf {

class Table;

class Index {
public:
    // Reads every record of `table` once. nullptr and a reason when a record cannot be read.
    static std::unique_ptr<Index> build(Table &table, std::unique_ptr<KeyExpression> expr, std::string &error);

    const KeyExpression &expression() const { return *m_expr; }
    size_t size() const { return m_recnos.size(); }
    std::uint32_t recnoAt(size_t pos) const { return m_recnos[pos]; }
    std::string_view keyAt(size_t pos) const
    {
        return std::string_view(m_keys.data() + pos * m_keyLength, m_keyLength);
    }

    // The first position whose key is not less than `key` (size() when none).
    size_t lowerBound(std::string_view key) const;
    // The position of record `recno`, whose key is `key`; size() when it is not there.
    size_t find(std::string_view key, std::uint32_t recno) const;

    // Keeps the index current after record `recno` changed its key, or was appended.
    void replace(std::uint32_t recno, std::string_view oldKey, std::string_view newKey);
    void insert(std::uint32_t recno, std::string_view key);

private:
    Index() = default;
    size_t position(std::string_view key, std::uint32_t recno) const; // where (key, recno) goes
    void erase(size_t pos);

    std::unique_ptr<KeyExpression> m_expr;
    size_t m_keyLength = 0;
    std::string m_keys;                 // size() keys of m_keyLength bytes, in order
    std::vector<std::uint32_t> m_recnos; // record number of each key
};

} // namespace zep::dbf
