#pragma once

#include "gui/BaseDialog.h"

#include <QString>

class QEventLoop;
class BrowserStarter;
class BrowserView;

// True when an alert's text is a page's report: its first 14 characters are "CallBackVeltro" in any case.
bool isBrowserReport(const QString &messageText);
// What the report carries: the text from its 16th character on (the 15th is a separator of any kind),
// trimmed.
QString browserReportPayload(const QString &messageText);

// A modal form that shows one platform page and waits for the page to report through an alert that starts
// with the report marker. Other alerts are taken away from the browser and not shown; confirm and prompt
// dialogs get the browser's own dialogs, except while an alert waits to be read, when they are answered
// with no; new windows of every kind are cancelled.
//
// A report the form can use ends the modal run with OK; closing the window otherwise ends it with Cancel.
// Closing hides the form at once and lets the browser close first, so exec() returns only once the
// browser is gone.
class BrowserReportForm : public BaseDialog
{
    Q_OBJECT
  public:
    int exec() override;
    void done(int result) override;
    void reject() override;

  protected:
    // pagePath is appended to the platform's base address.
    BrowserReportForm(QWidget *owner, const QString &pagePath);
    ~BrowserReportForm() override;

    // Called by the form after its layout is made: the browser window the form shows its page in.
    void attachBrowser(BrowserView *window);
    // Takes what a report carries; false when it cannot be used (the form then stays open).
    virtual bool takeReport(const QString &payload) = 0;

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    bool takeAlert(const QString &msg);
    bool refuseQuestion() const;
    bool closeBrowserFirst();

    BrowserView *browserView = nullptr;
    BrowserStarter *browserStarter = nullptr;

    // The alert taken from the page, read once the page's script has gone on.
    QString m_messageText;
    bool m_pendingAlert = false;
    bool m_canClose = false;
    bool m_closing = false;

  protected slots:
    void browserCreated();
    void browserClosing();
    void browserGone();

  private:
    void resetDialogState();
    void readPendingAlert();
    void clearPendingAlert();
    void closeLater();

    QString m_pagePath;
    QEventLoop *m_modalLoop = nullptr;
};
