#include "DesktopOpener.h"

#include "model/TimesEx.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>

void InstallDesktopDocumentOpener()
{
    SetDocumentOpener([](const QString &target) {
        // Files and folders (also relative ones) become file URLs; anything else is taken as a URL.
        const QUrl url = QUrl::fromUserInput(target, QDir::currentPath(), QUrl::AssumeLocalFile);
        return url.isValid() && QDesktopServices::openUrl(url);
    });
}
