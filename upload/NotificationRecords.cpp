// The notification segments of a shipment: *GA with its *NA message text, for the label
// notice of an electronic return label, return notifications and the subscriptions.
#include "upload/Upload.h"

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "upload/Segments.h"

namespace zep {
namespace {

constexpr int kMaxReturnNotices = 5;
constexpr size_t kMaxAddressList = 255;

// Drops every '\r' and '\n' and keeps all other characters in order, with nothing put in their
// place, so "Hi\r\nthere" becomes "Hithere" and a multi-line text fits the one *NA 001 text field.
std::string withoutLineBreaks(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c != '\r' && c != '\n')
            out += c;
    }
    return out;
}

} // namespace

void TUpload::writeNotification(const std::string &type, int slot, const std::string &given)
{
    std::string address = given;
    // Types 001 and 004 use the given address as it is. Any other type discards it and reads the
    // slot's address, but only when WNSENABLE and that type's flag for the slot are both set; for
    // example, type 006 in slot 3 needs WNSSHIP3.
    if (type != "001" && type != "004") {
        address.clear();
        // Any type other than 006 and 007 reads the WNSDEL flags.
        const char *flag = type == "006" ? "WNSSHIP" : type == "007" ? "WNSEXC" : "WNSDEL";
        if (optTfetch(m_ship, "WNSENABLE") && optTfetch(m_ship, flag + std::to_string(slot)))
            address = optFetch(m_ship, "WNSEMAIL" + std::to_string(slot));
    }
    // An empty address writes neither the *GA nor its *NA.
    if (address.empty())
        return;
    const bool labelNotice = type == "001";
    const bool french = m_settings.Language->value() == "FR";
    // Only 1 and 2 are written, as "01" and "02". Any other value leaves the subject field blank.
    const long subject = optIfetch(m_ship, "wnssub" + std::to_string(slot));
    segment(pld::kGA, {std::string("*GA"), type, std::string("03"), address,
                       std::string(labelNotice ? (french ? "FRA" : "ENG") : ""),
                       std::string(labelNotice ? (french ? "CA" : "US") : ""),
                       fetch(m_ship, (labelNotice || type == "004") ? "st_name" : "sh_name"), std::string(),
                       optFetch(m_ship, type == "004" ? "EMAILASN2" : "WNSFAIL"), std::string(" "),
                       std::string(), std::string(), std::string(), std::string(),
                       std::string((subject == 1 || subject == 2) ? "0" + std::to_string(subject) : ""),
                       std::string()});
    // Type 004 takes its text from EMAILTEXT2 and every other type from emailtext. The *NA follows
    // its *GA only when the text is not empty.
    const std::string text = withoutLineBreaks(type == "004" ? optFetch(m_ship, "EMAILTEXT2") : fetch(m_ship, "emailtext"));
    if (!text.empty())
        segment(pld::kNAMessage, {std::string("*NA"), std::string("001"), text});
}

void TUpload::writeNotifications()
{
    if (returnService() == 2)
        writeNotification("001", 1, optFetch(m_ship, "EMAILASN"));
    // emailasn3 is cut at each ';' into at most five notices. For example, "a;b;" writes a, then
    // b, then an empty last entry that writeNotification skips.
    if (lfetch(m_ship, "RS") != 0) {
        std::string list = fetch(m_ship, "emailasn3");
        for (int n = 0; n < kMaxReturnNotices; ++n) {
            const size_t semicolon = list.find(';');
            if (semicolon == std::string::npos) {
                writeNotification("004", 1, list);
                break;
            }
            writeNotification("004", 1, list.substr(0, semicolon));
            // After each cut, at most kMaxAddressList characters of the remainder are kept.
            list = list.substr(semicolon + 1, kMaxAddressList);
        }
    }
    // Subscriptions are written only when notifications are on for the shipment (which
    // writeNotification asks again, for every slot).
    if (!tfetch(m_ship, "VOID") && optTfetch(m_ship, "WNSENABLE")) {
        for (const char *type : {"006", "007", "008"}) {
            // Each type is tried in slots 1 to 5, and the slot number picks the flag and e-mail
            // fields to read.
            for (int slot = 1; slot <= 5; ++slot)
                writeNotification(type, slot, "");
        }
    }
}

} // namespace zep
