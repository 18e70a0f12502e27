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
    TOnlineErpTestEnv() : m_oldCurrent(QDir::currentPath())
    {
        OverrideProgramFolder(m_dir.path());
        QDir::setCurrent(m_dir.path());
        m_onlineStarted = m_session.Started() && m_session->StartOnlineErp();
        qputenv("VANTREL_ONLINE_ERP_URL", m_session->OnlineErpBaseUrl().toUtf8());
        TestSession().clearOnlineErp();
    }
    ~TOnlineErpTestEnv()
    {
        TestSession().clearOnlineErp();
        qunsetenv("VANTREL_ONLINE_ERP_URL");
        QDir::setCurrent(m_oldCurrent);
        OverrideProgramFolder(QString());
    }

    bool Ready() const { return m_dir.isValid() && m_onlineStarted; }
    PlatformSim &Sim() { return m_session.Sim(); }
    QString OnlineUrl(const QString &path = {}) { return m_session.Sim().OnlineErpBaseUrl() + u'/' + path; }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }
    TMessageBoxRecorder Boxes;

    // Signs in as the account without the dialog, the way a successful dialog leaves the state.
    void SignIn(const QString &account = QStringLiteral("A001"))
    {
        TestSession().setOnlineErpUrl(OnlineUrl());
        TestSession().setOnlineErpAccount(account);
    }

  private:
    QTemporaryDir m_dir;
    QString m_oldCurrent;
    TSimSession m_session;
    bool m_onlineStarted = false;
};

// "name=text" for every field of a request, with "[utf8]" after UTF-8 / 8bit fields.
inline QStringList FormFieldsOf(const SimRequest &request)
{
    QStringList fields;
    for (const SimFormField &field : SimFormFields(request)) {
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
