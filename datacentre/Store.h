// The data centre's on-disk state, loaded whole at start and written through at every
// change, so that a restart over the same directory carries on where the last run stopped.
// Every file name is chosen here: mailbox ids and message ids are the store's own (checked
// again when read back), file sequences are 15 digits. Layout in docs/datacentre.md.
#pragma once

#include "platform/IniFile.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zep::dc {

struct Installation {
    std::string mailbox;
    std::string password;
    std::string registration;
    std::string accessUser;
    std::string accessPassword;
    std::string shipper;
    std::string siteName;
    std::string siteCity;
    std::string siteProvince;
    std::string siteCountry;
    long long commissioned = 0; // seconds since the epoch
};

// Book numbers given to a shipper (at commissioning or by an add-shipper request), or the
// refusal of an add-shipper request.
struct ShipperBooks {
    std::string mailbox;
    std::string account;
    std::string sequence; // of the add-shipper request; empty for commissioning
    long long book1 = 0;
    long long book2 = 0;
    bool refused = false;
    long long time = 0;
};

struct ReceivedFile {
    std::string mailbox;
    std::string sequence;
    std::string name;      // as the sender gave it, for the record only
    std::string reference;
    long long size = 0;
    long long time = 0;
};

struct Package {
    std::string tracking;
    long long received = 0;
    std::string mailbox;
    std::string sequence; // of the file that brought it
    std::string contact;
    std::string name;
    std::string line1;
    std::string line2;
    std::string city;
    std::string province;
    std::string postal;
    std::string country;
};

struct MailItem {
    std::string id;   // 23 digits
    std::string type; // 2 characters
};

class Store {
public:
    explicit Store(std::string dir);

    // Creates the directory when missing and loads the state; false with the reason when
    // the directory cannot be made or a state file cannot be read.
    bool open(std::string &error);
    const std::string &dir() const { return m_dir; }

    // The next `count` numbers of a counter, the first of them in `value`; the counter is
    // written before the numbers are given out, so that none is ever given twice.
    bool takeNumbers(std::string_view counter, long long first, long long count, long long &value);

    bool answerAsFile() const;
    bool setAnswerAsFile(bool on);
    int extraBlocks() const;
    bool setExtraBlocks(int count);

    // The "user:password" lines of accounts.txt; nullopt when the file does not exist.
    std::optional<std::map<std::string, std::string>> fileAccounts() const;

    const std::map<std::string, Installation> &installations() const { return m_installations; }
    const Installation *installation(std::string_view mailbox) const;
    const Installation *installationByAccessUser(std::string_view user) const;
    bool addInstallation(const Installation &installation, std::string_view request);

    bool isRefusedShipper(std::string_view account) const;
    bool addRefusedShipper(std::string_view account);

    const std::vector<ShipperBooks> &shipperBooks() const { return m_books; }
    bool addShipperBooks(const ShipperBooks &books);

    const ReceivedFile *receivedFile(std::string_view mailbox, std::string_view sequence) const;
    const std::vector<ReceivedFile> &receivedFiles() const { return m_files; }
    bool addFile(const ReceivedFile &file, std::string_view bytes);

    // Packages by tracking number (compared without regard to ASCII case); a later file's
    // package of the same number replaces the earlier one.
    const Package *package(std::string_view tracking) const;
    std::size_t packageCount() const { return m_packages.size(); }
    bool addPackages(const std::vector<Package> &packages);

    std::optional<long long> deliveredAt(std::string_view tracking) const;
    std::size_t deliveryCount() const { return m_deliveries.size(); }
    bool addDelivery(std::string_view tracking, long long time);

    bool isCancelled(std::string_view order) const;
    std::size_t cancellationCount() const { return m_cancelled.size(); }
    bool addCancellation(std::string_view order, std::string_view account, long long time);

    bool addConfigMessage(std::string_view mailbox, std::string_view bytes, long long number);
    std::size_t configMessageCount() const { return m_configMessages; }

    // Mailbox messages, oldest first.
    std::vector<MailItem> mail(std::string_view mailbox) const;
    enum class Lookup { Found, Missing, Failed };
    Lookup readMail(std::string_view mailbox, std::string_view id, std::string &bytes) const;
    Lookup removeMail(std::string_view mailbox, std::string_view id);
    // Adds the message under a new id (made of `time` and a counter).
    bool queueMail(std::string_view mailbox, std::string_view type, std::string_view bytes, long long time,
                   std::string &id);

    // A mailbox id as the store makes them: 1 to 24 upper-case letters or digits.
    static bool isMailboxId(std::string_view id);
    static bool isMessageId(std::string_view id);
    static bool isMessageType(std::string_view type);
    // Upper-case ASCII, for comparing tracking numbers.
    static std::string key(std::string_view text);

private:
    std::string path(std::string_view name) const;
    std::string mailPath(std::string_view mailbox, const MailItem &item) const;
    bool loadRecords(std::string &error);
    bool loadMail(std::string &error);
    const MailItem *findMail(std::string_view mailbox, std::string_view id) const;

    std::string m_dir;
    IniFile m_state;
    std::map<std::string, Installation> m_installations;
    std::vector<ShipperBooks> m_books;
    std::vector<ReceivedFile> m_files;
    std::set<std::pair<std::string, std::string>> m_fileKeys; // mailbox, sequence
    std::map<std::string, Package> m_packages;
    std::map<std::string, long long> m_deliveries;
    std::set<std::string> m_cancelled;
    std::size_t m_configMessages = 0;
    std::map<std::string, std::vector<MailItem>, std::less<>> m_mail;
};

} // namespace zep::dc
