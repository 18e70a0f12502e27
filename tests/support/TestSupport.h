#pragma once

#include "core/Session.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Outcomes.h"
#include "platform/widgets/PartsGrid.h"
#include "tests/support/CoreTestSupport.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

// Answers every message box instead of the user and records what was shown, while it lives.
class MessageBoxRecorder
{
  public:
    explicit MessageBoxRecorder(MessageAnswer answer = MessageAnswer::Ok);
    ~MessageBoxRecorder();

    void setAnswer(MessageAnswer answer) { m_answer = answer; }
    const QList<MessageBoxCall> &calls() const { return m_calls; }
    QStringList texts() const;
    void clear() { m_calls.clear(); }

  private:
    QList<MessageBoxCall> m_calls;
    MessageAnswer m_answer;
};

// Shows part rows, each given by its fields' values, in grid as a source does.
void showPartRows(PartsGrid *grid, const QList<FieldValues> &rows);

// The session of a test program's forms: signed out until a test fills it in, and cleared by who filled it.
inline Session &testSession()
{
    static Session session;
    return session;
}

// The first window of class TForm on screen or waiting to be, else none: forms that live for one call are
// nobody's member, so a test finds them the way a person does.
template <class TForm> TForm *findWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (auto *form = qobject_cast<TForm *>(window))
            return form;
    return nullptr;
}

// Runs action on the modal dialog of that object name as soon as it runs its own event loop.
inline void whenModal(const QString &name, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, name, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == name && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start(10);
}

// QTEST_MAIN with the program's own application, whose backstop shows what a handler lets escape, as the
// programs do.
#define VANTREL_TEST_MAIN(TestClass)                                                                                   \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        GuardedApplication app(argc, argv);                                                                            \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestClass test;                                                                                                \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
