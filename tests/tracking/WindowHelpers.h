// Helpers for tests of the tracking window on the offscreen platform: children by name,
// texts of lists, memos and grid rows, and acting on a modal window once it is up.
#pragma once

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace zep::test {

template <class T>
T *child(const QObject &parent, const char *name)
{
    T *found = parent.findChild<T *>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

inline QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

inline QStringList lines(const QPlainTextEdit *memo)
{
    return memo->toPlainText().split('\n');
}

inline QStringList gridRow(const QTableWidget *grid, int row)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << (grid->item(row, c) ? grid->item(row, c)->text() : QString());
    return out;
}

// While it lives, runs `act` once on the next modal window other than `skip`, as soon as it
// is shown (checked every few milliseconds while an event loop runs).
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget *)> act, QWidget *skip = nullptr) : m_act(std::move(act))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this, skip] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == skip || !modal->isVisible())
                return;
            m_timer.stop();
            m_acted = true;
            m_act(modal);
        });
        m_timer.start();
    }
    ModalWatch(const ModalWatch &) = delete;
    ModalWatch &operator=(const ModalWatch &) = delete;

    bool acted() const { return m_acted; }

private:
    std::function<void(QWidget *)> m_act;
    QTimer m_timer;
    bool m_acted = false;
};

} // namespace zep::test
