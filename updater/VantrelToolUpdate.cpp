#include "updater/uVantrelToolUpdate.h"

#include <QApplication>

// The updater: one window that checks for a newer main program and replaces its files. Started with the
// argument "update" it checks and updates at once, before its window shows.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    auto *form = new TFrmVantrelToolUpdate;
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    const int result = app.exec();
    delete FrmVantrelToolUpdate.data();
    BaseUrl.clear();
    return result;
}
