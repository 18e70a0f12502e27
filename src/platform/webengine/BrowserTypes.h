#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QMenu;

// The kinds of JavaScript dialog a page can open.
enum JsDialogType { JSDIALOGTYPE_ALERT = 0, JSDIALOGTYPE_CONFIRM = 1, JSDIALOGTYPE_PROMPT = 2 };

// Where a page wants a new document opened; the numbers are the ones page handlers compare against.
enum WindowOpenDisposition {
    WOD_UNKNOWN = 0,
    WOD_CURRENT_TAB = 1,
    WOD_SINGLETON_TAB = 2,
    WOD_NEW_FOREGROUND_TAB = 3,
    WOD_NEW_BACKGROUND_TAB = 4,
    WOD_NEW_POPUP = 5,
    WOD_NEW_WINDOW = 6,
    WOD_SAVE_TO_DISK = 7,
    WOD_OFF_THE_RECORD = 8,
    WOD_IGNORE_ACTION = 9,
};

// The answer to a JavaScript dialog. A dialog handler that takes a dialog over may continue it while it
// runs (confirm and prompt read the answer from here); a dialog not continued by then counts as cancelled.
// A page's script waits while its dialog handler runs, so the handler must not wait for anything itself:
// keeping the callback for later is allowed, continuing it later has no effect on the page.
class JsDialogCallback
{
  public:
    void cont(bool success, const QString &userInput = {})
    {
        m_continued = true;
        m_success = success;
        m_userInput = userInput;
    }
    bool continued() const { return m_continued; }
    bool success() const { return m_continued && m_success; }
    const QString &userInput() const { return m_userInput; }

  private:
    bool m_continued = false;
    bool m_success = false;
    QString m_userInput;
};
using IJsDialogCallback = std::shared_ptr<JsDialogCallback>;

struct JsDialogRequest {
    QString originUrl;
    JsDialogType dialogType = JSDIALOGTYPE_ALERT;
    QString messageText;
    QString defaultPromptText;
    IJsDialogCallback callback;
};

// What a dialog handler decided: leave the dialog to the runtime's own dialog, take it over (the runtime
// shows nothing), or suppress it (nothing shown, alert returns, confirm answers false, prompt cancels).
enum class JsDialogAnswer { Default, Handled, Suppress };

struct PopupRequest {
    WindowOpenDisposition targetDisposition = WOD_UNKNOWN;
};

// The context menu about to be shown: handlers append items; choosing one reports its command id.
class ContextMenuRequest
{
  public:
    ContextMenuRequest(QMenu *menu, const QPoint &point, std::function<void(int, const QPoint &)> onCommand);
    void addSeparator();
    void addItem(int commandId, const QString &caption);
    QPoint position() const { return m_point; } // where the menu was asked for, in the browser's coordinates
    QMenu *menu() const { return m_menu; }

  private:
    QMenu *m_menu;
    QPoint m_point;
    std::function<void(int, const QPoint &)> m_onCommand;
};
