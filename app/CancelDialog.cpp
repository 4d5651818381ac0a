/*
 * Lists pickup records in a read-only grid that allows one selected row, and reports the manifest
 * number of the chosen row. Construction builds the grid and buttons, sets English texts and
 * centres the dialog. Each showing calls FormShow, which sets English or French texts and refills
 * the rows from pickup.dbf in the system directory. Helpers in the anonymous namespace turn the
 * current record into six cell strings and decide whether it still counts as pending.
 */
#include "app/CancelDialog.h"

#include "data/SystemSettings.h"
#include "data/TableAccess.h"
#include "data/TextUtil.h"
#include "platform/FileNames.h"
#include "platform/QtText.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include <array>
#include <chrono>
#include <cstdio>

namespace zep {
namespace {

constexpr int kColumns = 6;

// The grid's columns: width in pixels and titles (UTF-8).
struct Column {
    int width;
    const char *english;
    const char *french;
};
// The widths sum to 560 pixels, which fits inside the 599-pixel dialog because the horizontal
// scroll bar is turned off.
constexpr Column kColumnTitles[kColumns] = {
    {82, "Date", "Date"},
    {82, "Time", "Heure"},
    {119, "Pickup No.", "N° de ramassage"},
    {120, "Order No.", "N° de confirmation"},
    {77, "Packages", "Colis"},
    {80, "Envelopes", "Enveloppes"},
};
// This is an index into both kColumnTitles and cellsOf: the third cell holds MANINUM, which
// selectedManifest returns.
constexpr int kManifestColumn = 2;

std::string dayMonthYear(std::chrono::year_month_day date)
{
    // An invalid date gives an empty cell rather than a malformed one. Otherwise the output is a
    // two-digit day and month and a four-digit year, so day 5 becomes "05".
    if (!date.ok())
        return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return buf;
}

std::string sixWide(long n)
{
    char buf[24];
    // The number is right-aligned in six characters: 42 becomes four spaces followed by "42".
    // Wider numbers are not cut.
    std::snprintf(buf, sizeof buf, "%6ld", n);
    return buf;
}

// The six cell texts of the current pickup record (Windows-1252).
std::array<std::string, kColumns> cellsOf(DataTable *t)
{
    // The order here must match kColumnTitles. LOCALTIME is passed through myFormat with the
    // pattern "00:00:00".
    return {dayMonthYear(dtfetch(t, "READYDATE")), myFormat(fetch(t, "LOCALTIME"), "00:00:00"), fetch(t, "MANINUM"),
            fetch(t, "ORDERNO"), sixWide(lfetch(t, "TOTPKG")), sixWide(lfetch(t, "TOTENV"))};
}

// A pickup stays pending until it is cancelled or its ready date has passed.
bool pending(DataTable *t, const std::string &today)
{
    // Both sides are strings, so the ready-date test compares today's text with the stored field
    // character by character.
    return !tfetch(t, "CANCELLED") && today <= fetch(t, "READYDATE");
}

} // namespace

TfrmCancel::TfrmCancel(QWidget *owner) : QDialog(owner)
{
    setObjectName("frmCancel");
    m_grid = new QTableWidget(1, kColumns, this);
    m_grid->setObjectName("PickGrid");
    QFont font("Arial");
    font.setPixelSize(12);
    m_grid->setFont(font);
    m_grid->verticalHeader()->hide();
    // A selected row would otherwise set every title in bold, too wide for its column.
    m_grid->horizontalHeader()->setHighlightSections(false);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setShowGrid(true);
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnWidth(c, kColumnTitles[c].width);

    m_ok = new QPushButton(this);
    m_ok->setObjectName("btnOk");
    m_ok->setDefault(true);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName("btnCancel");
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);

    setTexts(false);
    resize(599, 230);
    // Moves the dialog so its centre lands on the centre of the primary screen's available area.
    // With no screen, the position is left as it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmCancel::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TfrmCancel::FormShow()
{
    // The setting is compared here exactly: only "FR" gives French.
    TSystemSettings *settings = TSystemSettings::instance();
    setTexts(settings && settings->Language->value() == "FR");
    fillRows();
}

void TfrmCancel::setTexts(bool french)
{
    setWindowTitle(french ? QString::fromUtf8("Annuler la demande de ramassage") : QString("Cancel Pickup Request"));
    m_ok->setText("&Ok");
    m_cancel->setText(french ? "&Annuler" : "&Cancel");
    QStringList titles;
    for (const Column &c : kColumnTitles)
        titles << QString::fromUtf8(french ? c.french : c.english);
    m_grid->setHorizontalHeaderLabels(titles);
}

// The title row and one data row at least; a pending pickup per row, in record order. Rows
// of an earlier showing are cleared first.
void TfrmCancel::fillRows()
{
    // clearContents drops the items but keeps the header labels, and setRowCount(1) trims the rows
    // left from the previous showing.
    m_grid->clearContents();
    m_grid->setRowCount(1);
    TSystemSettings *settings = TSystemSettings::instance();
    DataSession *session = processSession();
    const std::string path = settings ? joinPath(settings->systemDir(), "pickup.dbf") : std::string();
    // With no session, no settings or no table file, the grid keeps its single blank row.
    if (session && settings && pathExists(path)) {
        TableGuard table(mOpen(*session, path, ""));
        DataTable *t = table.get();
        const std::string today = date4today();
        int row = 0;
        for (int rc = d4top(t); rc == r4success; rc = d4skip(t, 1)) {
            if (!pending(t, today))
                continue;
            // Row 0 already exists, so the grid grows only from the second pending record on.
            if (row > 0)
                m_grid->setRowCount(row + 1);
            const auto cells = cellsOf(t);
            for (int c = 0; c < kColumns; ++c)
                m_grid->setItem(row, c, new QTableWidgetItem(toQString(cells[static_cast<size_t>(c)])));
            ++row;
        }
    }
    // Selecting row 0 makes it current, so OK without a click returns the first listed pickup, or
    // empty text for the blank row.
    m_grid->selectRow(0);
}

std::string TfrmCancel::selectedManifest() const
{
    const int row = m_grid->currentRow();
    // currentRow is -1 when no row is current. A blank row has no items, so item() gives null and
    // the result is empty.
    const QTableWidgetItem *item = row >= 0 ? m_grid->item(row, kManifestColumn) : nullptr;
    return item ? fromQString(item->text()) : std::string();
}

} // namespace zep
