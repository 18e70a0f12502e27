#pragma once

#include "core/ProgramSettings.h"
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
class OnlineErpTestEnv
{
  public:
    OnlineErpTestEnv() : m_oldCurrent(QDir::currentPath())
    {
        overrideProgramFolder(m_dir.path());
        QDir::setCurrent(m_dir.path());
        m_onlineStarted = m_session.started() && m_session->startOnlineErp();
        qputenv("VANTREL_ONLINE_ERP_URL", m_session->onlineErpBaseUrl().toUtf8());
        testSession().clearOnlineErp();
    }
    ~OnlineErpTestEnv()
    {
        testSession().clearOnlineErp();
        qunsetenv("VANTREL_ONLINE_ERP_URL");
        QDir::setCurrent(m_oldCurrent);
        overrideProgramFolder(QString());
    }

    bool ready() const { return m_dir.isValid() && m_onlineStarted; }
    PlatformSim &sim() { return m_session.sim(); }
    QString onlineUrl(const QString &path = {}) { return m_session.sim().onlineErpBaseUrl() + u'/' + path; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    MessageBoxRecorder boxes;

    // Signs in as the account without the dialog, the way a successful dialog leaves the state.
    void signIn(const QString &account = QStringLiteral("A001"))
    {
        testSession().setOnlineErpUrl(onlineUrl());
        testSession().setOnlineErpAccount(account);
    }

  private:
    QTemporaryDir m_dir;
    QString m_oldCurrent;
    SimSession m_session;
    bool m_onlineStarted = false;
};

// "name=text" for every field of a request, with "[utf8]" after UTF-8 / 8bit fields.
inline QStringList formFieldsOf(const SimRequest &request)
{
    QStringList fields;
    for (const SimFormField &field : simFormFields(request)) {
        const bool utf8 = field.contentType.contains("charset=UTF-8") && field.transferEncoding == "8bit";
        fields << field.name + u'=' + field.text() + (utf8 ? QStringLiteral("[utf8]") : QString());
    }
    return fields;
}

template <class T> T *child(QWidget *form, const char *name)
{
    T *child = form->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Waits until the window has the answers it waited for and takes input again; false after 10 s.
[[nodiscard]] inline bool waitUntilIdle(QWidget *window)
{
    return QTest::qWaitFor([window] { return !BusyWindow::isBusy(window); }, 10000);
}
