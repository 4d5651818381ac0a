/*
 * Builds and maintains an in-memory sorted index. build() evaluates the key expression for every
 * record into one flat buffer, sorts record positions by key, and lays keys and record numbers out
 * side by side in m_keys and m_recnos. Lookups binary-search the keys, and insert, erase and
 * replace keep both arrays in step.
 */
#include "dbf/Index.h"

#include "dbf/Table.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace zep::dbf {

std::unique_ptr<Index> Index::build(Table &table, std::unique_ptr<KeyExpression> expr, std::string &error)
{
    std::unique_ptr<Index> index(new Index);
    index->m_keyLength = expr->keyLength();
    index->m_expr = std::move(expr);
    const std::uint32_t count = table.recordCount();
    const size_t len = index->m_keyLength;

    std::string keys;
    keys.reserve(size_t(count) * len);
    std::string key;
    // Record numbers start at 1, and the key of record r sits at offset (r-1) * len in keys.
    for (std::uint32_t r = 1; r <= count; ++r) {
        const char *rec = table.record(r);
        if (!rec) {
            error = "cannot read record " + std::to_string(r) + " of " + table.path();
            return nullptr;
        }
        index->m_expr->evaluate(rec, key);
        keys += key;
    }

    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    // stable_sort keeps equal keys in record-number order, which position() relies on when it
    // walks a run of duplicates.
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(keys.data() + size_t(a) * len, keys.data() + size_t(b) * len, len) < 0;
    });
    index->m_keys.resize(keys.size());
    index->m_recnos.resize(count);
    for (size_t i = 0; i < order.size(); ++i) {
        std::memcpy(index->m_keys.data() + i * len, keys.data() + size_t(order[i]) * len, len);
        index->m_recnos[i] = order[i] + 1;
    }
    return index;
}

size_t Index::lowerBound(std::string_view key) const
{
    size_t lo = 0;
    size_t hi = size();
    const size_t n = std::min(key.size(), m_keyLength);
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        int c = std::memcmp(keyAt(mid).data(), key.data(), n);
        // With stored keys "AB" and "AC", seeking "A" compares one byte. Treating the match as
        // greater moves the search left, to the first key that starts with "A".
        if (c == 0 && key.size() < m_keyLength)
            c = 1; // a shorter sought key sorts before the longer stored ones it starts
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

size_t Index::position(std::string_view key, std::uint32_t recno) const
{
    size_t pos = lowerBound(key);
    // Walks the run of equal keys one by one, placing (key, recno) after every smaller record
    // number.
    while (pos < size() && keyAt(pos) == key && m_recnos[pos] < recno)
        ++pos;
    return pos;
}

size_t Index::find(std::string_view key, std::uint32_t recno) const
{
    const size_t pos = position(key, recno);
    return (pos < size() && m_recnos[pos] == recno) ? pos : size();
}

void Index::erase(size_t pos)
{
    m_keys.erase(pos * m_keyLength, m_keyLength);
    m_recnos.erase(m_recnos.begin() + static_cast<std::ptrdiff_t>(pos));
}

void Index::insert(std::uint32_t recno, std::string_view key)
{
    const size_t pos = position(key, recno);
    // `key` must hold at least m_keyLength bytes, since that many are copied.
    m_keys.insert(pos * m_keyLength, key.data(), m_keyLength);
    m_recnos.insert(m_recnos.begin() + static_cast<std::ptrdiff_t>(pos), recno);
}

void Index::replace(std::uint32_t recno, std::string_view oldKey, std::string_view newKey)
{
    if (oldKey == newKey)
        return;
    // If the old entry is not found, nothing is erased and the new one is still inserted.
    const size_t pos = find(oldKey, recno);
    if (pos < size())
        erase(pos);
    insert(recno, newKey);
}

} // namespace zep::dbf
