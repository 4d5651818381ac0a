// Tracking answers for tests, laid out field by field as docs/tracking.md gives them: the
// 32-character header with its error text, tracking records of 338 characters with their
// extra blocks, scan records of 215 characters.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zep::test {

struct ScanFields {
    bool delivery = false;
    std::string status = "IT", message = "In transit", description = "Departed the origin facility";
    std::string city = "Mississauga", province = "ON", country = "CA";
    std::string date = "20250313", time = "081500";
};

struct RecordFields {
    std::string trackNo;
    std::string reference = "REF-1", service = "Express";
    bool delivered = false;
    std::string address1 = "Acme Receiving", address2 = "1 Main St", address3 = "";
    std::string city = "Ottawa", province = "ON", postal = "K1A0B1", country = "CA";
    std::string deliveryDate, deliveryTime, recipient, location;
    int extraBlocks = 0;
    std::string originDate = "20250312";
    std::vector<ScanFields> scans;
};

// `text` cut or blank-padded to `width`.
inline std::string fit(const std::string &text, size_t width)
{
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

inline std::string zeros(long long value, int width)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
    return buffer;
}

// Offsets 0 "0001", 4 code, 8 sequence, 18 record count, 24 text length, 32 text.
inline std::string answerHeader(int code, int records, const std::string &errorText = "")
{
    return "0001" + zeros(code, 4) + zeros(1, 10) + zeros(records, 6)
           + zeros(static_cast<long long>(errorText.size()), 8) + errorText;
}

inline std::string scanRecord(const ScanFields &s)
{
    return fit(s.delivery ? "D" : "", 4) + fit(s.status, 4) + fit(s.message, 35) + fit(s.description, 120)
           + fit(s.city, 30) + fit(s.province, 5) + fit(s.country, 3) + fit(s.date, 8) + fit(s.time, 6);
}

// The record, its G extra blocks and its scans.
inline std::string trackingRecord(const RecordFields &r)
{
    std::string out = fit(r.trackNo, 40) + fit(r.reference, 22) + fit(r.service, 23) + fit(r.delivered ? "D" : "", 4)
                      + fit(r.address1, 35) + fit(r.address2, 35) + fit(r.address3, 35) + fit(r.city, 30)
                      + fit(r.province, 5) + fit(r.postal, 9) + fit(r.country, 3) + fit(r.deliveryDate, 8)
                      + fit(r.deliveryTime, 6) + fit(r.recipient, 35) + fit(r.location, 35)
                      + zeros(r.extraBlocks, 1) + zeros(static_cast<long long>(r.scans.size()), 4)
                      + fit(r.originDate, 8);
    for (int i = 0; i < r.extraBlocks; ++i)
        out += fit("EXTRA " + std::to_string(i + 1), 30);
    for (const ScanFields &s : r.scans)
        out += scanRecord(s);
    return out;
}

// A whole answer with error code 0.
inline std::string answerOf(const std::vector<RecordFields> &records)
{
    std::string out = answerHeader(0, static_cast<int>(records.size()));
    for (const RecordFields &r : records)
        out += trackingRecord(r);
    return out;
}

// A delivered package: delivery scan first, newest first, as the data centre sends them.
inline RecordFields deliveredRecord(const std::string &trackNo)
{
    RecordFields r;
    r.trackNo = trackNo;
    r.delivered = true;
    r.deliveryDate = "20250314";
    r.deliveryTime = "140509";
    r.recipient = "Pat Doe";
    r.location = "RECEPTION";
    ScanFields delivered;
    delivered.delivery = true;
    delivered.status = "DL";
    delivered.message = "Delivered";
    delivered.description = "Delivered to Pat Doe, RECEPTION";
    delivered.city = "Ottawa";
    delivered.date = "20250314";
    delivered.time = "140509";
    r.scans = {delivered, ScanFields{}};
    return r;
}

} // namespace zep::test
