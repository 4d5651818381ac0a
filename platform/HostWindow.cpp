/*
 * Raises the host's native window through Qt, but only on the xcb platform and only for a positive
 * id.
 */
#include "platform/HostWindow.h"

#include <QGuiApplication>
#include <QWindow>

#include <memory>

namespace zep {

void raiseHostWindow(std::int64_t id)
{
    if (id <= 0 || QGuiApplication::platformName() != "xcb")
        return;
    std::unique_ptr<QWindow> host(QWindow::fromWinId(static_cast<WId>(id)));
    if (host)
        host->raise();
}

} // namespace zep
