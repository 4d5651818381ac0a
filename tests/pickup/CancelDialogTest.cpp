// The cancel-pickup window on the offscreen platform: its layout, titles in both languages,
// the pending pickups it lists, the manifest number of the selection, the two results.
#include "app/CancelDialog.h"
#include "tests/pickup/PickupFixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <filesystem>

namespace zep {
namespace {

// Collects the header texts of all columns, in order, for comparison with one whole list.
QStringList titles(const QTableWidget *grid)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << grid->horizontalHeaderItem(c)->text();
    return out;
}

// A cell without an item reads as an empty string, so cells with no item and cells with empty text
// compare the same.
QStringList row(const QTableWidget *grid, int r)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return out;
}

// The date as the grid shows it: dd/mm/yyyy.
QString shown(const std::string &ccyymmdd)
{
    // Reorders an eight-character yyyymmdd string by substrings: for example, 20250112 becomes
    // 12/01/2025.
    return QString::fromStdString(ccyymmdd.substr(6, 2) + "/" + ccyymmdd.substr(4, 2) + "/" + ccyymmdd.substr(0, 4));
}

class CancelDialog : public test::PickupFixture {
protected:
    QPushButton *button(const char *name) { return form.findChild<QPushButton *>(name); }

    // One parentless form per fixture. Tests hide it and show it again to have its contents
    // rebuilt.
    TfrmCancel form{nullptr};
};

TEST_F(CancelDialog, TheWindowAndItsGrid)
{
    pickups({});
    form.show();
    EXPECT_EQ(form.objectName(), "frmCancel");
    EXPECT_EQ(form.size(), QSize(599, 230));
    QTableWidget *grid = form.findChild<QTableWidget *>("PickGrid");
    ASSERT_EQ(grid, form.grid());
    ASSERT_EQ(grid->columnCount(), 6);
    const int widths[] = {82, 82, 119, 120, 77, 80};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(grid->columnWidth(c), widths[c]) << c;
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    EXPECT_TRUE(grid->horizontalHeader()->isVisible());
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid->font().family(), "Arial");
    EXPECT_EQ(grid->font().pixelSize(), 12);
    ASSERT_NE(button("btnOk"), nullptr);
    EXPECT_EQ(button("btnOk")->text(), "&Ok");

    // Ok accepts the dialog. After it is shown again, Cancel rejects it, so result() reflects the
    // last button clicked.
    button("btnOk")->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    form.show();
    button("btnCancel")->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(CancelDialog, TitlesFollowTheLanguageSettingExactly)
{
    pickups({});
    const QStringList english = {"Date", "Time", "Pickup No.", "Order No.", "Packages", "Envelopes"};
    const struct {
        const char *language;
        QString caption;
        QString cancel;
        QStringList titles;
    } cases[] = {
        {"US", "Cancel Pickup Request", "&Cancel", english},
        {"FR", "Annuler la demande de ramassage", "&Annuler",
         {"Date", "Heure", QString::fromUtf8("N° de ramassage"), QString::fromUtf8("N° de confirmation"), "Colis",
          "Enveloppes"}},
        {"fr", "Cancel Pickup Request", "&Cancel", english},
    };
    // Only the exact value FR selects French; lower-case fr falls back to English. Each showing
    // reads the setting afresh, so one form serves all three cases.
    for (const auto &c : cases) {
        settings->Language->setValue(c.language);
        form.show();
        EXPECT_EQ(form.windowTitle(), c.caption) << c.language;
        EXPECT_EQ(button("btnCancel")->text(), c.cancel) << c.language;
        EXPECT_EQ(titles(form.grid()), c.titles) << c.language;
        form.hide();
    }
}

TEST_F(CancelDialog, PendingPickupsAreListedInRecordOrder)
{
    const std::string today = test::dayFromToday(0);
    const std::string tomorrow = test::dayFromToday(1);
    // Rows marked cancelled (T) or ready before today are left out, and the rest keep table order.
    // The time 143005 shows as 14:30:05, while the four-character 0915 leaves blank seconds.
    // Counts are right-aligned in six characters.
    pickups({{"M0001", today, test::dayFromToday(-1), "ORD-OLD", "F", "080000", "1", "1"},
             {"M0002", today, today, "ORD-TODAY", "F", "143005", "3", "12"},
             {"M0003", today, today, "ORD-GONE", "T", "150000", "2", "0"},
             {"M0004", today, tomorrow, "ORD-NEXT", "F", "0915", "120", "0"}});
    form.show();
    QTableWidget *grid = form.grid();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(row(grid, 0), QStringList({shown(today), "14:30:05", "M0002", "ORD-TODAY", "     3", "    12"}));
    EXPECT_EQ(row(grid, 1), QStringList({shown(tomorrow), "09:15:  ", "M0004", "ORD-NEXT", "   120", "     0"}));
    // Showing the form selects the first row, so before any click the manifest number is that of
    // row 0.
    EXPECT_EQ(form.selectedManifest(), "M0002");
    grid->selectRow(1);
    EXPECT_EQ(form.selectedManifest(), "M0004");

    // Showing again lists the table as it is now, without rows of the earlier showing.
    DataTable *t = mOpen(*session, dir.file("pickup"), "");
    // Marks record 2, M0002, as cancelled straight in the table. Showing the form again then lists
    // only M0004.
    d4go(t, 2);
    treplace(t, "CANCELLED", true);
    d4close(t);
    form.hide();
    form.show();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(row(grid, 0)[2], "M0004");
}

TEST_F(CancelDialog, NoPendingPickupLeavesOneEmptyRow)
{
    // This pickup's ready date is long past, so nothing is pending. The grid still shows one row
    // of empty cells, and the selection gives an empty manifest number. The same happens once the
    // table file is removed.
    pickups({{"M0001", "20200101", "20200101", "ORD-OLD", "F", "080000", "1", "1"}});
    form.show();
    ASSERT_EQ(form.grid()->rowCount(), 1);
    EXPECT_EQ(row(form.grid(), 0), QStringList({"", "", "", "", "", ""}));
    EXPECT_EQ(form.selectedManifest(), "");

    // Without a pickup table at all, the same.
    ASSERT_TRUE(std::filesystem::remove(dir.file("pickup.dbf")));
    form.hide();
    form.show();
    EXPECT_EQ(form.grid()->rowCount(), 1);
    EXPECT_EQ(form.selectedManifest(), "");
}

} // namespace
} // namespace zep
