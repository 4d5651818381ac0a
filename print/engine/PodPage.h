// The proof of delivery of a tracking number: what it shows, read from the tracking tables
// TRACKHDR and TRACKDET, and how one page of it is drawn. The report engine prints it; the
// window shots render the same page into an image. Also the program's mark, which the page
// and the tracking window's splash picture share.
#pragma once

#include <chrono>
#include <string>
#include <vector>

class QImage;
class QPainter;
class QRectF;
class QSizeF;

namespace zep {

class DataSession;

// A date as "dd mmm yyyy" ("07 Mar 2025"; French month abbreviations with `french`); empty
// for a date that is not valid.
std::string DisplayDate(std::chrono::year_month_day date, bool french = false);
// The same for a CCYYMMDD text; empty when it is blank or not a date.
std::string DisplayDate(const std::string &ccyymmdd, bool french = false);

// One scan of the package, as TRACKDET stores it (texts Windows-1252).
struct PodScan {
    bool delivery = false;
    std::string status, message, city, province, country, date, time;
};

struct PodData {
    std::string trackNo;
    int shipmentId = -1;
    long errorCode = 0;
    std::string errorText;
    bool delivered = false;
    std::string reference, service;
    std::vector<std::string> address; // the lines that are not blank
    std::string deliveryDate, deliveryTime, recipient, location, originDate;
    std::string requestDate, requestTime;
    std::vector<PodScan> scans; // in the order TRACKDET keeps them
};

// Reads the stored answer of `trackNo` from systemDir/TRACKHDR and TRACKDET in `session`;
// false when TRACKHDR cannot be opened or has no record of the number.
bool LoadPod(DataSession &session, const std::string &systemDir, const std::string &trackNo, PodData &pod);

// Draws the page with the painter's coordinates in points (1/72 inch), within a printable
// area of `page` points whose top left is the origin.
void DrawPod(QPainter &painter, const QSizeF &page, const PodData &pod);

// The whole page (letter size, half-inch margins) as an image of `dpi` dots per inch.
QImage RenderPod(const PodData &pod, int dpi);

// The program's mark, a parcel with the name beside it, fitted into `box`.
void DrawMark(QPainter &painter, const QRectF &box, bool onDark);

} // namespace zep
