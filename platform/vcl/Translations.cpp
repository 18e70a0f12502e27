/*
 * Installs Qt's Chinese catalogues for the base modules and the web engine; the static flag is set
 * only after a load succeeds, so a failed attempt is retried next call.
 */
#include "platform/vcl/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool InstallChineseTranslations()
{
    static bool installed = false;
    if (installed)
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loadedAny = false;
    // "qt" gathers the base modules' catalogues; the browser's menus have one of their own.
    for (const char *catalogue : {"qt_zh_CN", "qtwebengine_zh_CN"}) {
        // Parented to the application; a translator that fails to load or install is deleted.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(QLatin1String(catalogue), folder) && QCoreApplication::installTranslator(translator))
            loadedAny = true;
        else
            delete translator;
    }
    installed = loadedAny;
    return loadedAny;
}
