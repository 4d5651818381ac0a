/*
 * Loads a tracking number's header record and its scans from TRACKHDR.DBF and TRACKDET.DBF into
 * PodData, and draws them as a bilingual proof-of-delivery page. RenderPod makes a letter-size
 * image and calls DrawPod, which runs PageWriter inside a saved painter state. PageWriter draws
 * the header, tracking number, summary, scan table and footer from the top down. Each part starts
 * at the shared vertical position m_y and moves it down for the next. Drawing units are points,
 * with the origin at the top-left corner of the printable area.
 */
#include "print/engine/PodPage.h"

#include "data/FileUtil.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "platform/Cp1252.h"
#include "platform/FileNames.h"
#include "platform/QtText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <iterator>

namespace zep {
namespace {

// Both tables are indexed by month number minus one.
constexpr const char *kMonthsEnglish[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char *kMonthsFrench[12] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                           "juil.", "août", "sept.", "oct.", "nov.", "déc."};

// The page's colours and measures (points).
const QColor kInk(0x22, 0x22, 0x22);
const QColor kMuted(0x6b, 0x6b, 0x6b);
const QColor kRule(0xc8, 0xc8, 0xc8);
const QColor kBand(0xef, 0xeb, 0xe4);
const QColor kBrown(0x7a, 0x4a, 0x1e);
const QColor kGold(0xd9, 0xa4, 0x41);
const QColor kDelivered(0x2e, 0x7d, 0x32);
const QColor kPending(0xb2, 0x6a, 0x00);
const QColor kRefused(0xb7, 0x1c, 0x1c);
// Summary values start this far from the left edge; their labels get this width less 8.
constexpr double kLabelWidth = 180;
constexpr double kSummaryRow = 17;
constexpr double kScanRow = 15;
constexpr double kFooterHeight = 30;
// Letter size in inches and a margin in points (72 per inch), which leaves a drawing area of 612 −
// 72 = 540 by 792 − 72 = 720 points.
constexpr double kLetterWidth = 8.5, kLetterHeight = 11, kMargin = 36;

QFont font(double size, bool bold = false)
{
    QFont f("DejaVu Sans");
    // Pixel size is in painter units, which RenderPod scales to points. The size is truncated to a
    // whole number.
    f.setPixelSize(static_cast<int>(size)); // the painter's units are points
    f.setBold(bold);
    return f;
}

// A bilingual label: "English / French" (UTF-8 literals).
QString both(const char *english, const char *french)
{
    return QString::fromUtf8(english) + " / " + QString::fromUtf8(french);
}

// Trims before converting, so blank fields become empty strings and callers can test isEmpty.
QString text(const std::string &cp1252)
{
    return toQString(Trim(cp1252));
}

PodScan scanOf(DataTable *t)
{
    PodScan s;
    s.delivery = tfetch(t, "DELIV_SCAN");
    s.status = fetch(t, "STATUS");
    s.message = fetch(t, "MESSAGE");
    s.city = fetch(t, "CITY");
    s.province = fetch(t, "PROV");
    s.country = fetch(t, "COUNTRY");
    s.date = fetch(t, "SCAN_DATE");
    s.time = fetch(t, "SCAN_TIME");
    return s;
}

// Blank address lines are skipped. City, province, postal code and country form one extra line,
// with non-blank parts joined by two spaces. For example, "OTTAWA", "ON", "" and "CA" give "OTTAWA
// ON  CA".
void readSummary(DataTable *t, PodData &pod)
{
    pod.errorCode = lfetch(t, "ERRCODE");
    pod.errorText = fetch(t, "ERRMESS");
    pod.delivered = tfetch(t, "DELFLAG");
    pod.reference = fetch(t, "REF_NO");
    pod.service = fetch(t, "SRV_LVL");
    for (const char *field : {"ADDRESS1", "ADDRESS2", "ADDRESS3"}) {
        if (const std::string line = Trim(fetch(t, field)); !line.empty())
            pod.address.push_back(line);
    }
    std::string place = Trim(fetch(t, "CITY"));
    for (const char *field : {"PROV", "POSTAL", "COUNTRY"}) {
        if (const std::string part = Trim(fetch(t, field)); !part.empty())
            place += (place.empty() ? "" : "  ") + part;
    }
    if (!place.empty())
        pod.address.push_back(place);
    pod.deliveryDate = fetch(t, "DELDATE");
    pod.deliveryTime = fetch(t, "DELTIME");
    pod.recipient = fetch(t, "RECIPIENT");
    pod.location = fetch(t, "LOCATION");
    pod.originDate = fetch(t, "ORGDATE");
    pod.requestDate = fetch(t, "REQDATE");
    pod.requestTime = fetch(t, "REQTIME");
}

// Draws `value` elided to `width` at the baseline `y`.
void cell(QPainter &p, double x, double y, double width, const QString &value)
{
    // Text wider than `width` is cut and ends in an ellipsis.
    const QFontMetricsF metrics(p.font());
    p.drawText(QPointF(x, y), metrics.elidedText(value, Qt::ElideRight, width));
}

// The page, drawn from the top down.
class PageWriter {
public:
    // Keeps references to the painter and the data, so both must outlive draw().
    PageWriter(QPainter &painter, const QSizeF &page, const PodData &pod) : p(painter), m_page(page), m_pod(pod) {}

    // Order matters: each step draws from the m_y the previous one left. header sets m_y to 74
    // outright.
    void draw()
    {
        header();
        trackingNumber();
        summary();
        scans();
        footer();
    }

private:
    void header()
    {
        // The mark's height of 46 sets the parcel's square size in DrawMark.
        DrawMark(p, QRectF(0, 0, 170, 46), false);
        p.setPen(kInk);
        p.setFont(font(20, true));
        p.drawText(QRectF(0, 0, m_page.width(), 28), Qt::AlignRight | Qt::AlignBottom, "PROOF OF DELIVERY");
        p.setPen(kMuted);
        p.setFont(font(11));
        p.drawText(QRectF(0, 30, m_page.width(), 16), Qt::AlignRight | Qt::AlignTop, "PREUVE DE LIVRAISON");
        rule(58);
        m_y = 74;
    }

    void trackingNumber()
    {
        p.setPen(kMuted);
        p.setFont(font(9));
        p.drawText(QPointF(0, m_y), both("Tracking number", "Numéro de suivi"));
        p.setPen(kInk);
        p.setFont(font(18, true));
        p.drawText(QPointF(0, m_y + 22), text(m_pod.trackNo));
        // The badge is 190 points wide against the right edge, its top 8 points above the label's
        // baseline.
        statusBadge(QRectF(m_page.width() - 190, m_y - 8, 190, 30));
        m_y += 46;
    }

    // A non-zero error code wins over the delivered flag. Without either, the badge shows the
    // pending colour and "not delivered".
    void statusBadge(const QRectF &box)
    {
        QColor colour = kPending;
        QString label = both("NOT DELIVERED", "NON LIVRÉ");
        if (m_pod.errorCode != 0) {
            colour = kRefused;
            label = both("NO INFORMATION", "AUCUN RENSEIGNEMENT");
        } else if (m_pod.delivered) {
            colour = kDelivered;
            label = both("DELIVERED", "LIVRÉ");
        }
        p.setPen(QPen(colour, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 5, 5);
        p.setFont(font(10, true));
        p.setPen(colour);
        p.drawText(box, Qt::AlignCenter, label);
    }

    // An empty list draws nothing and leaves m_y unchanged. The label goes on the first line only,
    // and each value takes a 17-point row, so three address lines use 51 points. Only the first
    // value of a row whose label starts with "Signed" is bold.
    void summaryRow(const QString &label, const QStringList &values)
    {
        if (values.isEmpty())
            return;
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i == 0) {
                p.setPen(kMuted);
                p.setFont(font(9));
                cell(p, 0, m_y, kLabelWidth - 8, label);
            }
            p.setPen(kInk);
            p.setFont(font(11, i == 0 && label.startsWith("Signed")));
            cell(p, kLabelWidth, m_y, m_page.width() - kLabelWidth, values[i]);
            m_y += kSummaryRow;
        }
    }

    // A blank value gives an empty list, so its whole row is left out.
    static QStringList one(const std::string &value)
    {
        const QString v = text(value);
        return v.isEmpty() ? QStringList() : QStringList{v};
    }

    void summary()
    {
        // Shown first, as the code, two spaces and the trimmed text; for example, 12 and "NOT
        // FOUND" give "12  NOT FOUND".
        if (m_pod.errorCode != 0)
            summaryRow(both("Data centre answer", "Réponse du centre"),
                       one(std::to_string(m_pod.errorCode) + "  " + Trim(m_pod.errorText)));
        summaryRow(both("Delivered on", "Livré le"), one(DisplayDate(m_pod.deliveryDate)));
        summaryRow(both("Delivery time", "Heure de livraison"), one(m_pod.deliveryTime));
        summaryRow(both("Signed by", "Signé par"), one(m_pod.recipient));
        summaryRow(both("Location", "Endroit"), one(m_pod.location));
        summaryRow(both("Service", "Service"), one(m_pod.service));
        summaryRow(both("Reference", "Référence"), one(m_pod.reference));
        // A negative shipment id leaves the row out.
        if (m_pod.shipmentId >= 0)
            summaryRow(both("Shipment", "Envoi"), one(std::to_string(m_pod.shipmentId)));
        QStringList address;
        for (const std::string &line : m_pod.address)
            address << text(line);
        summaryRow(both("Delivered to", "Livré à"), address);
        summaryRow(both("Shipped on", "Expédié le"), one(DisplayDate(m_pod.originDate)));
        m_y += 10;
    }

    // The columns of the scan table: left edge and width.
    struct Column {
        double x, width;
    };

    void scans()
    {
        const double w = m_page.width();
        // Column positions follow the width. With w = 540, activity is at 164 (width 205.2),
        // location at 373.2 (width 118.8) and code at 496 (width 40).
        const Column cols[] = {{4, 76}, {84, 76}, {164, w * 0.38}, {168 + w * 0.38, w - 216 - w * 0.38}, {w - 44, 40}};
        const QString heads[] = {"Date", both("Time", "Heure"), both("Activity", "Activité"),
                                 both("Location", "Endroit"), "Code"};
        p.setPen(Qt::NoPen);
        p.setBrush(kBand);
        // The heading band is kScanRow + 4 = 19 points tall.
        p.drawRect(QRectF(0, m_y, w, kScanRow + 4));
        p.setPen(kInk);
        p.setFont(font(9, true));
        for (size_t c = 0; c < std::size(cols); ++c)
            cell(p, cols[c].x, m_y + kScanRow - 1, cols[c].width, heads[c]);
        m_y += kScanRow + 4;

        // The lowest point a scan row may reach, keeping one row free for the overflow note above
        // the footer. With a height of 720, that is 720 − 30 − 15 = 675.
        const double last = m_page.height() - kFooterHeight - kScanRow;
        size_t shown = 0;
        for (const PodScan &scan : m_pod.scans) {
            if (m_y + kScanRow > last)
                break;
            m_y += kScanRow;
            // Delivery scans are drawn in bold.
            p.setFont(font(9, scan.delivery));
            // City, then ", province" and "  country" when not blank; for example, "OTTAWA", "ON",
            // "CA" give "OTTAWA, ON  CA".
            const std::string place = Trim(scan.city) + (Trim(scan.province).empty() ? "" : ", " + Trim(scan.province))
                                      + (Trim(scan.country).empty() ? "" : "  " + Trim(scan.country));
            const QString values[] = {text(DisplayDate(scan.date)), text(scan.time), text(scan.message), text(place),
                                      text(scan.status)};
            for (size_t c = 0; c < std::size(cols); ++c)
                cell(p, cols[c].x, m_y - 3, cols[c].width, values[c]);
            ++shown;
        }
        // With 40 scans and 30 rows shown, the note reads "10 more / de plus".
        if (m_pod.scans.empty() || shown < m_pod.scans.size()) {
            m_y += kScanRow;
            p.setPen(kMuted);
            p.setFont(font(9));
            const QString note = m_pod.scans.empty()
                                     ? both("No scans recorded", "Aucun balayage enregistré")
                                     : QString("%1 more / de plus").arg(m_pod.scans.size() - shown);
            cell(p, 4, m_y - 3, w, note);
        }
    }

    void footer()
    {
        // The footer sits at a fixed distance from the bottom, whatever m_y has reached.
        const double y = m_page.height() - kFooterHeight;
        rule(y);
        p.setPen(kMuted);
        p.setFont(font(8));
        const QString printed = both("Printed", "Imprimé le") + " "
                                + text(DisplayDate(nowText("%Y%m%d")) + " " + nowText("%H:%M"));
        // The print stamp is measured so it can sit flush right, and the request line is elided to
        // the space left less 12 points.
        const double printedWidth = QFontMetricsF(p.font()).horizontalAdvance(printed);
        p.drawText(QPointF(m_page.width() - printedWidth, y + 14), printed);
        // If both the request date and time are blank, the line is left out.
        const std::string asked = Trim(DisplayDate(m_pod.requestDate) + " " + m_pod.requestTime);
        if (!asked.empty())
            cell(p, 0, y + 14, m_page.width() - printedWidth - 12,
                 both("Tracking information of", "Renseignements de suivi du") + " " + text(asked));
    }

    void rule(double y)
    {
        p.setPen(QPen(kRule, 0.8));
        p.drawLine(QPointF(0, y), QPointF(m_page.width(), y));
    }

    QPainter &p;
    QSizeF m_page;
    const PodData &m_pod;
    double m_y = 0;
};

} // namespace

// An impossible date, such as day 30 of month 2, gives an empty string. Otherwise the result is a
// two-digit day, the month name and a four-digit year, so day 5 of month 3 in English begins "05
// Mar".
std::string DisplayDate(std::chrono::year_month_day date, bool french)
{
    if (!date.ok())
        return {};
    const unsigned month = static_cast<unsigned>(date.month());
    // The French names are UTF-8 literals and are converted so that every result stays in
    // Windows-1252.
    const std::string name = french ? utf8ToCp1252(kMonthsFrench[month - 1]) : kMonthsEnglish[month - 1];
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u %s %04d", static_cast<unsigned>(date.day()), name.c_str(),
                  static_cast<int>(date.year()));
    return buf;
}

std::string DisplayDate(const std::string &ccyymmdd, bool french)
{
    const std::string digits = Trim(ccyymmdd);
    // After trimming, the text must be eight characters that NumOnly leaves unchanged, or the
    // result is empty. A month such as 13 passes here but is rejected by the date check.
    if (digits.size() != 8 || NumOnly(digits) != digits)
        return {};
    const int year = std::stoi(digits.substr(0, 4));
    const unsigned month = static_cast<unsigned>(std::stoi(digits.substr(4, 2)));
    const unsigned day = static_cast<unsigned>(std::stoi(digits.substr(6, 2)));
    return DisplayDate(std::chrono::year_month_day{std::chrono::year(year), std::chrono::month(month),
                                                   std::chrono::day(day)},
                       french);
}

bool LoadPod(DataSession &session, const std::string &systemDir, const std::string &trackNo, PodData &pod)
{
    // The reset means a failed load leaves nothing from an earlier call. The right-trimmed number
    // is both the seek key and the number shown.
    pod = PodData{};
    pod.trackNo = RTrim(trackNo);
    const std::string header = joinPath(systemDir, "TRACKHDR.DBF");
    // Returns false when the header table is missing or the number is not in it. Once the header
    // is read, a missing details table still counts as success.
    if (!pathExists(header))
        return false;
    TableGuard hdr(mOpen(session, header, "TRACK_NO"));
    if (!hdr.get() || d4seek(hdr.get(), pod.trackNo) != r4success)
        return false;
    readSummary(hdr.get(), pod);

    const std::string details = joinPath(systemDir, "TRACKDET.DBF");
    if (!pathExists(details))
        return true;
    TableGuard det(mOpen(session, details, "TRACK_NO"));
    // Walks every record with this key in index order, skipping deleted ones.
    for (int rc = d4seek(det.get(), pod.trackNo); rc == r4success; rc = d4seekNext(det.get(), pod.trackNo)) {
        if (!d4deleted(det.get()))
            pod.scans.push_back(scanOf(det.get()));
    }
    return true;
}

void DrawPod(QPainter &painter, const QSizeF &page, const PodData &pod)
{
    // Saving and restoring keeps the caller's pen, brush, font and hints as they were.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    PageWriter(painter, page, pod).draw();
    painter.restore();
}

QImage RenderPod(const PodData &pod, int dpi)
{
    QImage image(static_cast<int>(kLetterWidth * dpi), static_cast<int>(kLetterHeight * dpi), QImage::Format_RGB32);
    // Converts dots per inch to dots per metre, rounded; 300 dpi gives 11811.
    const int dotsPerMeter = static_cast<int>(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Scaling makes one unit one point; the translation then moves the origin in by the margin on
    // both axes.
    painter.scale(dpi / 72.0, dpi / 72.0);
    painter.translate(kMargin, kMargin);
    DrawPod(painter, QSizeF(kLetterWidth * 72 - 2 * kMargin, kLetterHeight * 72 - 2 * kMargin), pod);
    return image;
}

// The parcel fills a square as high as the box, and "ZEP" is drawn to its right from 1.18 times
// that height. For the page header's 46-point box, the text starts 54.28 points in, in a 28-pixel
// font.
void DrawMark(QPainter &painter, const QRectF &box, bool onDark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The parcel: an isometric box in a square of the box's height, with a band of tape.
    const double s = box.height();
    const QPointF o = box.topLeft();
    const QPointF top(o.x() + s * 0.5, o.y() + s * 0.04), left(o.x() + s * 0.06, o.y() + s * 0.28),
        right(o.x() + s * 0.94, o.y() + s * 0.28), centre(o.x() + s * 0.5, o.y() + s * 0.52),
        bottomLeft(o.x() + s * 0.06, o.y() + s * 0.74), bottomRight(o.x() + s * 0.94, o.y() + s * 0.74),
        bottom(o.x() + s * 0.5, o.y() + s * 0.98);
    // On a dark background, a near-black outline and gold lettering replace the brown ones.
    painter.setPen(QPen(onDark ? QColor(0x1a, 0x10, 0x06) : kBrown.darker(130), s * 0.02));
    painter.setBrush(kGold);
    painter.drawPolygon(QPolygonF{top, right, centre, left});
    painter.setBrush(kBrown);
    painter.drawPolygon(QPolygonF{left, centre, bottom, bottomLeft});
    painter.setBrush(kBrown.lighter(125));
    painter.drawPolygon(QPolygonF{centre, right, bottomRight, bottom});
    // The tape runs over the lid and down the front.
    const QPointF tapeA = (top + left) / 2, tapeB = (right + centre) / 2;
    painter.setPen(QPen(QColor(0xf4, 0xe3, 0xc1), s * 0.06, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(tapeA, tapeB);
    painter.drawLine(tapeB, tapeB + (bottomRight - right));

    QFont name("DejaVu Sans");
    name.setPixelSize(static_cast<int>(s * 0.62));
    name.setBold(true);
    painter.setFont(name);
    painter.setPen(onDark ? kGold : kBrown);
    painter.drawText(QRectF(o.x() + s * 1.18, o.y(), box.width() - s * 1.18, s), Qt::AlignLeft | Qt::AlignVCenter,
                     "ZEP");
    painter.restore();
}

} // namespace zep
