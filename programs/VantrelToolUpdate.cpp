#include "platform/widgets/Outcomes.h"
#include "platform/widgets/Translations.h"
#include "updater/UpdaterWindow.h"

#include <QPointer>

// The updater: one window that checks for a newer main program and replaces its files. Started with the
// argument "update" it checks and updates at once, before its window shows.
int main(int argc, char *argv[])
{
    GuardedApplication app(argc, argv);
    installChineseTranslations();
    // The window may free itself on closing; the reference says whether it is still there.
    QPointer<UpdaterWindow> form = new UpdaterWindow;
    // An update started by the argument may already have been answered; closing or quitting does nothing
    // before the message loop runs, so the updater ends here instead of showing its window.
    int result = 0;
    if (!form->ended()) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        result = app.exec();
    }
    delete form.data();
    return result;
}
