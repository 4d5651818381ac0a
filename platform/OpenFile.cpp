/*
 * Opens a path with the desktop's handler. A name ending in ".url" or ".URL" is read as a shortcut
 * first, and its address is opened instead.
 */
#include "platform/OpenFile.h"

#include "platform/FileNames.h"

#include <QDesktopServices>
#include <QUrl>

#include <fstream>

namespace zep {

std::string shortcutUrl(const std::string &path)
{
    std::ifstream in(resolvePath(path), std::ios::binary);
    std::string line;
    // The first line starting with "URL=" wins. A trailing carriage return is dropped so CRLF
    // files match. An unreadable file gives an empty string.
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("URL=", 0) == 0)
            return line.substr(4);
    }
    return {};
}

bool openWithHandler(const std::string &path)
{
    const std::string file = resolvePath(path);
    const bool shortcut = file.size() > 4 && (file.compare(file.size() - 4, 4, ".url") == 0
                                              || file.compare(file.size() - 4, 4, ".URL") == 0);
    if (shortcut) {
        const std::string url = shortcutUrl(file);
        // A shortcut without an address gives false without asking the desktop.
        return !url.empty() && QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

} // namespace zep
