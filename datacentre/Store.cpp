// The store's files (all under the store directory):
//   state.ini                  counters and the admin switches
//   accounts.txt               "user:password" network accounts (written by the operator)
//   refuse-shippers.txt        shipper accounts whose add-shipper requests are refused
//   installations.txt, shippers.txt, files.txt, packages.txt, deliveries.txt, pickups.txt,
//   configs.txt                one record per line, fields separated by tabs, appended
//   requests/<mailbox>.req     the commissioning request of an installation
//   files/<mailbox>/<sequence>.pld, config/<mailbox>/<number>.msg
//   mail/<mailbox>/<id>.<type> messages waiting in a mailbox
// Record fields never hold tabs or line ends: control characters become blanks on the way in.
#include "datacentre/Store.h"

#include "datacentre/Text.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <span>
#include <unistd.h>

namespace zep::dc {
namespace {

namespace fs = std::filesystem;

using Fields = std::vector<std::string>;

// Missing is returned only when open fails with ENOENT. Any other failure to open or read is
// Failed.
enum class ReadStatus { Ok, Missing, Failed };

// bytes is cleared only after the file opens, so on a failed open the caller's string is left as
// it was. The file is read in 64 KiB chunks.
ReadStatus readWhole(const std::string &path, std::string &bytes)
{
    std::FILE *file = std::fopen(path.c_str(), "rb");
    if (!file)
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    bytes.clear();
    char buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok ? ReadStatus::Ok : ReadStatus::Failed;
}

bool writeAll(std::FILE *file, std::string_view bytes)
{
    // The flush moves the data from the stdio buffer to the system before writeAtomic syncs it.
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
}

// Writes a file through a temporary one that is synced and renamed, so that a crash leaves
// the old file or the new one, never a part.
bool writeAtomic(const std::string &path, std::string_view bytes)
{
    // The temporary file sits next to the target, so the rename stays within one directory. "wb"
    // truncates any leftover .tmp.
    const std::string temp = path + ".tmp";
    std::FILE *file = std::fopen(temp.c_str(), "wb");
    if (!file)
        return false;
    bool ok = writeAll(file, bytes) && ::fsync(fileno(file)) == 0;
    // The file is always closed; a failed close also makes the whole write fail.
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    // After any failure the temporary file is removed and the target is left untouched.
    std::remove(temp.c_str());
    return false;
}

bool appendText(const std::string &path, std::string_view text)
{
    // "ab" creates the file when it is missing. Each call adds its text at the end.
    std::FILE *file = std::fopen(path.c_str(), "ab");
    if (!file)
        return false;
    const bool ok = writeAll(file, text);
    return std::fclose(file) == 0 && ok;
}

bool makeDir(const std::string &path)
{
    std::error_code ec;
    fs::create_directories(path, ec);
    // Success is judged by the directory existing afterwards, so an existing directory also counts
    // as success.
    return fs::is_directory(path, ec);
}

std::string clean(std::string_view text)
{
    std::string out(text);
    // For example, "a\tb\n" becomes "a b ". Tabs and line ends can then never split a record.
    std::replace_if(out.begin(), out.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; },
                    ' ');
    return out;
}

std::vector<std::string_view> splitLines(std::string_view bytes)
{
    std::vector<std::string_view> lines;
    // A last line without "\n" is still returned, and a trailing "\r" is removed. For example,
    // "a\n\nb" gives "a", "", "b". Empty input gives no lines.
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    }
    return lines;
}

Fields splitFields(std::string_view line)
{
    Fields fields;
    // There is always at least one field. For example, "a\t\tb" gives "a", "", "b", and an empty
    // line gives one empty field.
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.emplace_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line = line.substr(tab + 1);
    }
}

// One column of a record file: a text or a number member of the record.
template <class T>
struct Column {
    // Only one pointer is set per column. toLine and fromFields try text first, then number, then
    // flag.
    std::string T::*text = nullptr;
    long long T::*number = nullptr;
    bool T::*flag = nullptr;
};

template <class T>
std::string toLine(const T &record, std::span<const Column<T>> columns)
{
    std::string line;
    for (const Column<T> &c : columns) {
        // A tab comes before every column except the first, so N columns give N fields.
        if (&c != &columns.front())
            line += '\t';
        if (c.text)
            line += clean(record.*c.text);
        else if (c.number)
            line += std::to_string(record.*c.number);
        else
            line += record.*c.flag ? "1" : "0";
    }
    return line + "\n";
}

template <class T>
bool fromFields(const Fields &fields, std::span<const Column<T>> columns, T &record)
{
    // A line with too few or too many fields is rejected.
    if (fields.size() != columns.size())
        return false;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Column<T> &c = columns[i];
        long long value = 0;
        if (c.text)
            record.*c.text = fields[i];
        else if (!parseInteger(fields[i], LLONG_MIN, LLONG_MAX, value))
            return false;
        else if (c.number)
            record.*c.number = value;
        else
            record.*c.flag = value != 0;
    }
    return true;
}

// Reads every well-formed record of a record file (a missing file has none); a line that
// does not parse, such as one cut short by a crash, is passed over.
template <class T>
bool readRecords(const std::string &path, std::span<const Column<T>> columns, std::vector<T> &records)
{
    std::string bytes;
    const ReadStatus status = readWhole(path, bytes);
    // A missing file counts as success with no records. Records are appended to those already in
    // the vector.
    if (status != ReadStatus::Ok)
        return status == ReadStatus::Missing;
    for (std::string_view line : splitLines(bytes)) {
        T record;
        if (fromFields(splitFields(line), columns, record))
            records.push_back(std::move(record));
    }
    return true;
}

// The order of each table is the field order on disk; changing it would misread existing files.
const Column<Installation> kInstallationColumns[] = {
    {&Installation::mailbox},      {&Installation::password},   {&Installation::registration},
    {&Installation::accessUser},   {&Installation::accessPassword}, {&Installation::shipper},
    {&Installation::siteName},     {&Installation::siteCity},   {&Installation::siteProvince},
    {&Installation::siteCountry},  {nullptr, &Installation::commissioned},
};

const Column<ShipperBooks> kBookColumns[] = {
    {&ShipperBooks::mailbox},
    {&ShipperBooks::account},
    {&ShipperBooks::sequence},
    {nullptr, &ShipperBooks::book1},
    {nullptr, &ShipperBooks::book2},
    {nullptr, nullptr, &ShipperBooks::refused},
    {nullptr, &ShipperBooks::time},
};

const Column<ReceivedFile> kFileColumns[] = {
    {&ReceivedFile::mailbox},          {&ReceivedFile::sequence},   {nullptr, &ReceivedFile::time},
    {nullptr, &ReceivedFile::size},    {&ReceivedFile::reference},  {&ReceivedFile::name},
};

const Column<Package> kPackageColumns[] = {
    {&Package::tracking}, {nullptr, &Package::received}, {&Package::mailbox}, {&Package::sequence},
    {&Package::contact},  {&Package::name},              {&Package::line1},   {&Package::line2},
    {&Package::city},     {&Package::province},          {&Package::postal},  {&Package::country},
};

// One shape is shared by three files. Deliveries leave detail empty.
struct TimedKey {
    std::string key;
    std::string detail;
    long long time = 0;
};

const Column<TimedKey> kDeliveryColumns[] = {{&TimedKey::key}, {nullptr, &TimedKey::time}};
const Column<TimedKey> kPickupColumns[] = {{&TimedKey::key}, {&TimedKey::detail}, {nullptr, &TimedKey::time}};
// For configs, key is the mailbox and detail the message number.
const Column<TimedKey> kConfigColumns[] = {{&TimedKey::key}, {&TimedKey::detail}, {nullptr, &TimedKey::time}};

template <class T, std::size_t N>
std::span<const Column<T>> columns(const Column<T> (&table)[N])
{
    return std::span<const Column<T>>(table, N);
}

constexpr const char *kInstallations = "installations.txt";
constexpr const char *kShippers = "shippers.txt";
constexpr const char *kFiles = "files.txt";
constexpr const char *kPackages = "packages.txt";
constexpr const char *kDeliveries = "deliveries.txt";
constexpr const char *kPickups = "pickups.txt";
constexpr const char *kConfigs = "configs.txt";
constexpr const char *kRefused = "refuse-shippers.txt";
constexpr const char *kAccounts = "accounts.txt";
// 14 digits of time stamp followed by 9 of counter.
constexpr std::size_t kMessageIdLength = 23;
constexpr std::size_t kMessageStampLength = 14;

bool allOf(std::string_view text, bool (*pred)(char))
{
    // Empty text passes, so callers check length separately.
    return std::all_of(text.begin(), text.end(), pred);
}

bool isUpperAlnum(char c)
{
    return isDigit(c) || (c >= 'A' && c <= 'Z');
}

bool isAlnum(char c)
{
    return isUpperAlnum(c) || (c >= 'a' && c <= 'z');
}

// The lines of an operator's list file, blanks around them removed, without empty lines and
// "#" comments; nullopt when the file does not exist, an empty list when it cannot be read.
std::optional<std::vector<std::string>> listLines(const std::string &path)
{
    std::string bytes;
    // A missing file gives nullopt. A file that cannot be read gives an empty list.
    const ReadStatus status = readWhole(path, bytes);
    if (status == ReadStatus::Missing)
        return std::nullopt;
    std::vector<std::string> lines;
    if (status == ReadStatus::Failed)
        return lines;
    for (std::string_view line : splitLines(bytes)) {
        std::string text = trim(line);
        if (!text.empty() && text[0] != '#')
            lines.push_back(std::move(text));
    }
    return lines;
}

} // namespace

Store::Store(std::string dir)
    : m_dir(std::move(dir)), m_state(m_dir + "/state.ini")
{
}

std::string Store::path(std::string_view name) const
{
    return m_dir + "/" + std::string(name);
}

bool Store::open(std::string &error)
{
    if (!makeDir(m_dir)) {
        error = "cannot create the store directory " + m_dir;
        return false;
    }
    std::string state;
    // state.ini only has to be readable. A missing one is fine and its settings take their
    // defaults.
    if (readWhole(m_state.path(), state) == ReadStatus::Failed) {
        error = "cannot read " + m_state.path();
        return false;
    }
    // loadMail walks m_installations, so the records must be loaded first.
    return loadRecords(error) && loadMail(error);
}

bool Store::loadRecords(std::string &error)
{
    std::vector<Installation> installations;
    std::vector<Package> packages;
    std::vector<TimedKey> deliveries, pickups, configs;
    // If any record file cannot be read, the whole open fails.
    const bool ok = readRecords(path(kInstallations), columns(kInstallationColumns), installations) &&
                    readRecords(path(kShippers), columns(kBookColumns), m_books) &&
                    readRecords(path(kFiles), columns(kFileColumns), m_files) &&
                    readRecords(path(kPackages), columns(kPackageColumns), packages) &&
                    readRecords(path(kDeliveries), columns(kDeliveryColumns), deliveries) &&
                    readRecords(path(kPickups), columns(kPickupColumns), pickups) &&
                    readRecords(path(kConfigs), columns(kConfigColumns), configs);
    if (!ok) {
        error = "cannot read the record files of the store " + m_dir;
        return false;
    }
    for (Installation &i : installations) {
        // A later line for the same mailbox replaces an earlier one. Lines with an invalid mailbox
        // are left out.
        if (isMailboxId(i.mailbox))
            m_installations[i.mailbox] = std::move(i);
    }
    for (const ReceivedFile &f : m_files)
        m_fileKeys.emplace(f.mailbox, f.sequence);
    for (Package &p : packages)
        m_packages[key(p.tracking)] = std::move(p);
    for (const TimedKey &d : deliveries)
        m_deliveries.emplace(key(d.key), d.time);
    for (const TimedKey &p : pickups)
        m_cancelled.insert(p.key);
    // Counts config records only; no files are read.
    m_configMessages = configs.size();
    return true;
}

bool Store::loadMail(std::string &error)
{
    // Only mailboxes of known installations are scanned. Mail for any other directory is never
    // loaded.
    for (const auto &[mailbox, installation] : m_installations) {
        const fs::path dir = path("mail/" + mailbox);
        std::error_code ec;
        if (!fs::exists(dir, ec))
            continue;
        std::vector<MailItem> items;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            const std::size_t dot = name.find('.');
            if (dot == std::string::npos)
                continue;
            // Names are split at the first dot. Names whose id or type fails validation are
            // ignored.
            MailItem item{name.substr(0, dot), name.substr(dot + 1)};
            if (isMessageId(item.id) && isMessageType(item.type))
                items.push_back(std::move(item));
        }
        if (ec) {
            error = "cannot list " + dir.string();
            return false;
        }
        // Ids start with a time stamp, so sorting by id puts messages in order of arrival.
        std::sort(items.begin(), items.end(), [](const MailItem &a, const MailItem &b) { return a.id < b.id; });
        if (!items.empty())
            m_mail[mailbox] = std::move(items);
    }
    return true;
}

bool Store::takeNumbers(std::string_view counter, long long first, long long count, long long &value)
{
    // This reserves numbers current to current + count − 1, and the stored value is never below
    // first. For example, a missing counter with first 1 and count 1 gives 1 and stores 2.
    const long long current = std::max<long long>(m_state.readInteger("Counters", counter, static_cast<long>(first)),
                                                  first);
    if (!m_state.writeInteger("Counters", counter, static_cast<long>(current + count)))
        return false;
    // value is set only after the new counter has been stored.
    value = current;
    return true;
}

bool Store::answerAsFile() const
{
    return m_state.readBool("Settings", "AnswerAsFile", false);
}

bool Store::setAnswerAsFile(bool on)
{
    return m_state.writeBool("Settings", "AnswerAsFile", on);
}

int Store::extraBlocks() const
{
    // Any stored value is clamped to 0..9 on reading. The setter stores the value unclamped.
    return static_cast<int>(std::clamp(m_state.readInteger("Settings", "ExtraBlocks", 0), 0L, 9L));
}

bool Store::setExtraBlocks(int count)
{
    return m_state.writeInteger("Settings", "ExtraBlocks", count);
}

std::optional<std::map<std::string, std::string>> Store::fileAccounts() const
{
    const auto lines = listLines(path(kAccounts));
    if (!lines)
        return std::nullopt;
    std::map<std::string, std::string> accounts;
    for (const std::string &line : *lines) {
        const std::size_t colon = line.find(':');
        // The split is at the first colon, so a password may contain colons. Lines without a colon
        // are skipped, and the first line for a user wins.
        if (colon != std::string::npos)
            accounts.emplace(line.substr(0, colon), line.substr(colon + 1));
    }
    return accounts;
}

const Installation *Store::installation(std::string_view mailbox) const
{
    const auto it = m_installations.find(std::string(mailbox));
    return it == m_installations.end() ? nullptr : &it->second;
}

const Installation *Store::installationByAccessUser(std::string_view user) const
{
    // A linear scan; the first match in mailbox order is returned.
    for (const auto &[mailbox, installation] : m_installations) {
        if (installation.accessUser == user)
            return &installation;
    }
    return nullptr;
}

bool Store::addInstallation(const Installation &installation, std::string_view request)
{
    // The request file is written before the record line. Memory changes only if both succeed. On
    // disk the text fields are cleaned, but memory keeps them as given.
    if (!isMailboxId(installation.mailbox) || !makeDir(path("requests")) ||
        !writeAtomic(path("requests/" + installation.mailbox + ".req"), request) ||
        !appendText(path(kInstallations), toLine(installation, columns(kInstallationColumns)))) {
        return false;
    }
    m_installations[installation.mailbox] = installation;
    return true;
}

bool Store::isRefusedShipper(std::string_view account) const
{
    // The file is read on every call, so operator edits take effect without a restart. Comparison
    // goes through key(), so case and surrounding blanks do not matter, and a missing file refuses
    // nobody.
    const auto lines = listLines(path(kRefused));
    const std::string wanted = key(trim(account));
    return lines && std::any_of(lines->begin(), lines->end(),
                                [&wanted](const std::string &line) { return key(line) == wanted; });
}

bool Store::addRefusedShipper(std::string_view account)
{
    // An account already listed is not appended a second time.
    return isRefusedShipper(account) || appendText(path(kRefused), clean(trim(account)) + "\n");
}

bool Store::addShipperBooks(const ShipperBooks &books)
{
    if (!appendText(path(kShippers), toLine(books, columns(kBookColumns))))
        return false;
    m_books.push_back(books);
    return true;
}

const ReceivedFile *Store::receivedFile(std::string_view mailbox, std::string_view sequence) const
{
    const auto it = std::find_if(m_files.begin(), m_files.end(), [&](const ReceivedFile &f) {
        return f.mailbox == mailbox && f.sequence == sequence;
    });
    return it == m_files.end() ? nullptr : &*it;
}

bool Store::addFile(const ReceivedFile &file, std::string_view bytes)
{
    // The sequence must be exactly 15 digits, which matches the PLD header's sequence field.
    if (!isMailboxId(file.mailbox) || file.sequence.size() != 15 || !allOf(file.sequence, isDigit))
        return false;
    const std::string dir = path("files/" + file.mailbox);
    if (!makeDir(dir) || !writeAtomic(dir + "/" + file.sequence + ".pld", bytes) ||
        !appendText(path(kFiles), toLine(file, columns(kFileColumns)))) {
        return false;
    }
    m_files.push_back(file);
    m_fileKeys.emplace(file.mailbox, file.sequence);
    return true;
}

const Package *Store::package(std::string_view tracking) const
{
    const auto it = m_packages.find(key(tracking));
    return it == m_packages.end() ? nullptr : &it->second;
}

bool Store::addPackages(const std::vector<Package> &packages)
{
    std::string lines;
    for (const Package &p : packages)
        lines += toLine(p, columns(kPackageColumns));
    // All lines go out in one append. An empty list writes nothing and still succeeds.
    if (!lines.empty() && !appendText(path(kPackages), lines))
        return false;
    // A package whose key is already known is replaced by the new one.
    for (const Package &p : packages)
        m_packages[key(p.tracking)] = p;
    return true;
}

std::optional<long long> Store::deliveredAt(std::string_view tracking) const
{
    const auto it = m_deliveries.find(key(tracking));
    return it == m_deliveries.end() ? std::nullopt : std::optional<long long>(it->second);
}

bool Store::addDelivery(std::string_view tracking, long long time)
{
    // The tracking number is stored as key(), so lookups ignore case and blanks. In memory,
    // emplace keeps an earlier time for the same key.
    const TimedKey record{key(tracking), {}, time};
    if (!appendText(path(kDeliveries), toLine(record, columns(kDeliveryColumns))))
        return false;
    m_deliveries.emplace(record.key, time);
    return true;
}

bool Store::isCancelled(std::string_view order) const
{
    // Orders are compared after clean() only, with no case folding, matching how they are stored.
    return m_cancelled.count(clean(order)) != 0;
}

bool Store::addCancellation(std::string_view order, std::string_view account, long long time)
{
    const TimedKey record{clean(order), std::string(account), time};
    if (!appendText(path(kPickups), toLine(record, columns(kPickupColumns))))
        return false;
    m_cancelled.insert(record.key);
    return true;
}

bool Store::addConfigMessage(std::string_view mailbox, std::string_view bytes, long long number)
{
    if (!isMailboxId(mailbox))
        return false;
    const std::string dir = path("config/" + std::string(mailbox));
    // The record's time column is always 0 here.
    const TimedKey record{std::string(mailbox), std::to_string(number), 0};
    if (!makeDir(dir) || !writeAtomic(dir + "/" + std::to_string(number) + ".msg", bytes) ||
        !appendText(path(kConfigs), toLine(record, columns(kConfigColumns)))) {
        return false;
    }
    ++m_configMessages;
    return true;
}

std::vector<MailItem> Store::mail(std::string_view mailbox) const
{
    const auto it = m_mail.find(mailbox);
    // Returns a copy, so later queueing or removal does not change what the caller holds.
    return it == m_mail.end() ? std::vector<MailItem>() : it->second;
}

std::string Store::mailPath(std::string_view mailbox, const MailItem &item) const
{
    return path("mail/" + std::string(mailbox) + "/" + item.id + "." + item.type);
}

const MailItem *Store::findMail(std::string_view mailbox, std::string_view id) const
{
    const auto box = m_mail.find(mailbox);
    if (box == m_mail.end())
        return nullptr;
    const auto it = std::find_if(box->second.begin(), box->second.end(),
                                 [id](const MailItem &item) { return item.id == id; });
    return it == box->second.end() ? nullptr : &*it;
}

Store::Lookup Store::readMail(std::string_view mailbox, std::string_view id, std::string &bytes) const
{
    const MailItem *item = findMail(mailbox, id);
    if (!item)
        return Lookup::Missing;
    // Missing means no such id is known for the mailbox; Failed means it is known but the file
    // could not be read.
    return readWhole(mailPath(mailbox, *item), bytes) == ReadStatus::Ok ? Lookup::Found : Lookup::Failed;
}

Store::Lookup Store::removeMail(std::string_view mailbox, std::string_view id)
{
    const MailItem *item = findMail(mailbox, id);
    if (!item)
        return Lookup::Missing;
    std::error_code ec;
    fs::remove(mailPath(mailbox, *item), ec);
    if (ec)
        return Lookup::Failed;
    // The entry is looked up again to get a mutable vector. The item's index is its distance from
    // the vector's start.
    auto &items = m_mail.find(mailbox)->second;
    items.erase(items.begin() + (item - items.data()));
    return Lookup::Found;
}

bool Store::queueMail(std::string_view mailbox, std::string_view type, std::string_view bytes,
                      long long time, std::string &id)
{
    long long number = 0;
    // The number is taken before the file is written, so a failed write still uses up a counter
    // value.
    if (!isMailboxId(mailbox) || !isMessageType(type) || !takeNumbers("NextMessage", 1, 1, number))
        return false;
    // Seconds since the epoch as 14 digits, then the counter as 9: ids sort in the order of
    // arrival.
    const MailItem item{zeroPadded(std::clamp(time, 0LL, 99999999999999LL), kMessageStampLength) +
                            zeroPadded(number % 1000000000, kMessageIdLength - kMessageStampLength),
                        std::string(type)};
    // For example, time 1234 with number 42 gives the id "00000000001234000000042".
    if (!makeDir(path("mail/" + std::string(mailbox))) || !writeAtomic(mailPath(mailbox, item), bytes))
        return false;
    m_mail[std::string(mailbox)].push_back(item);
    id = item.id;
    return true;
}

bool Store::isMailboxId(std::string_view id)
{
    // A mailbox is 1 to 24 upper-case letters or digits.
    return !id.empty() && id.size() <= 24 && allOf(id, isUpperAlnum);
}

bool Store::isMessageId(std::string_view id)
{
    return id.size() == kMessageIdLength && allOf(id, isDigit);
}

bool Store::isMessageType(std::string_view type)
{
    return type.size() == 2 && allOf(type, isAlnum);
}

std::string Store::key(std::string_view text)
{
    // Trims the text, then upper-cases ASCII letters only. For example, " ab1 " becomes "AB1".
    std::string out = trim(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    return out;
}

} // namespace zep::dc
