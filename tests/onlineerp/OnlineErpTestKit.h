#pragma once

#include "gui/MainWindowPageList.h"
#include "platform/widgets/BusyWindow.h"
#include "tests/support/TestSupport.h"
#include "tools/platform-sim/SimDefaults.h"
#include "tools/platform-sim/SimOnlineErp.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

// What one online ERP test needs: a folder of its own as program folder (Config.ini) and current folder
// (Data.db), the simulator with its online ERP listener named by VANTREL_ONLINE_ERP_URL, a message-box
// recorder, and the online-account state emptied before and after.
class TOnlineErpTestEnv
{
  public:
    TOnlineErpTestEnv() : FOldCurrent(QDir::currentPath())
    {
        OverrideProgramFolder(FDir.path());
        QDir::setCurrent(FDir.path());
        FOnlineStarted = FSession.Started() && FSession->StartOnlineErp();
        qputenv("VANTREL_ONLINE_ERP_URL", FSession->OnlineErpBaseUrl().toUtf8());
        TestSession().clearOnlineErp();
    }
    ~TOnlineErpTestEnv()
    {
        TestSession().clearOnlineErp();
        qunsetenv("VANTREL_ONLINE_ERP_URL");
        QDir::setCurrent(FOldCurrent);
        OverrideProgramFolder(QString());
    }

    bool Ready() const { return FDir.isValid() && FOnlineStarted; }
    TPlatformSim &Sim() { return FSession.Sim(); }
    QString OnlineUrl(const QString &path = {}) { return FSession.Sim().OnlineErpBaseUrl() + u'/' + path; }
    QString FilePath(const QString &name) const { return FDir.filePath(name); }
    TMessageBoxRecorder Boxes;

    // Signs in as the account without the dialog, the way a successful dialog leaves the state.
    void SignIn(const QString &account = QStringLiteral("A001"))
    {
        TestSession().setOnlineErpUrl(OnlineUrl());
        TestSession().setOnlineErpAccount(account);
    }

  private:
    QTemporaryDir FDir;
    QString FOldCurrent;
    TSimSession FSession;
    bool FOnlineStarted = false;
};

// "name=text" for every field of a request, with "[utf8]" after UTF-8 / 8bit fields.
inline QStringList FormFieldsOf(const TSimRequest &request)
{
    QStringList fields;
    for (const TSimFormField &field : SimFormFields(request)) {
        const bool utf8 = field.ContentType.contains("charset=UTF-8") && field.TransferEncoding == "8bit";
        fields << field.Name + u'=' + field.Text() + (utf8 ? QStringLiteral("[utf8]") : QString());
    }
    return fields;
}

template <class T> T *Child(QWidget *form, const char *name)
{
    T *child = form->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Waits until the window has the answers it waited for and takes input again; false after 10 s.
[[nodiscard]] inline bool WaitUntilIdle(QWidget *window)
{
    return QTest::qWaitFor([window] { return !BusyWindow::isBusy(window); }, 10000);
}
