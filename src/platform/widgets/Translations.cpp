#include "platform/widgets/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool installChineseTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    // The catalogues installed by an earlier call are the application's children, known by their names; the
    // application that holds them is the record of the call, and a new application starts without them.
    const auto installed = [app](const char *catalogue) {
        return app->findChild<QTranslator *>(QLatin1String(catalogue), Qt::FindDirectChildrenOnly) != nullptr;
    };
    const char *const catalogues[] = {"qt_zh_CN", "qtwebengine_zh_CN"};
    for (const char *catalogue : catalogues)
        if (installed(catalogue))
            return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool loadedAny = false;
    // "qt" gathers the base modules' catalogues; the browser's menus have one of their own.
    for (const char *catalogue : catalogues) {
        auto *translator = new QTranslator(app);
        translator->setObjectName(QLatin1String(catalogue));
        if (translator->load(QLatin1String(catalogue), folder) && QCoreApplication::installTranslator(translator))
            loadedAny = true;
        else
            delete translator;
    }
    return loadedAny;
}
