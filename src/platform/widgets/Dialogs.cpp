#include "platform/widgets/Dialogs.h"

#include "platform/base/WaitCursor.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace
{

// One of the program's few test hooks reachable by name: a message box is modal and may come from deep
// inside any handler or background report, where nothing could hand a test's answer down to it.
MessageBoxHook &messageBoxHook()
{
    static MessageBoxHook hook;
    return hook;
}

QMessageBox::Icon iconOf(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// The window manager cuts a caption that is wider than its box ("V…ol"), so the box is made wide enough to
// show its caption whole beside the title bar's buttons.
void fitCaption(QMessageBox &box, const QString &caption)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const int width = box.fontMetrics().horizontalAdvance(caption) * 3 / 2 + 160;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// The one way a message box is shown: the busy cursor steps aside, the text is cut to its readable part, and
// a test's hook answers in the dealer's place.
MessageAnswer showBox(QWidget *parent, MessageBoxCall call)
{
    // A message is read with the normal cursor, also when it comes in the middle of a wait.
    WaitCursorPause normalCursor;
    call.text = readablePart(call.text);
    if (messageBoxHook())
        return messageBoxHook()(call);
    QMessageBox box(iconOf(call.icon), call.caption, call.text, QMessageBox::NoButton, parent);
    fitCaption(box, call.caption);
    if (call.buttons == MessageButtons::YesNo) {
        box.addButton(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.addButton(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    } else {
        box.addButton(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::Ok: return MessageAnswer::Ok;
    default: return call.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
}

} // namespace

QString readablePart(const QString &text)
{
    constexpr qsizetype MaxCharacters = 500;
    constexpr int MaxLines = 20;
    qsizetype end = qMin(text.size(), MaxCharacters);
    int lines = 1;
    for (qsizetype i = 0; i < end; ++i)
        if (text[i] == u'\n' && ++lines > MaxLines)
            end = i;
    if (end == text.size())
        return text;
    // Never keep half of a character beyond the basic plane.
    if (end > 0 && text[end - 1].isHighSurrogate())
        --end;
    return text.left(end) + QChar(0x2026);
}

void showMessage(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon)
{
    showBox(parent, {text, caption, icon, MessageButtons::Ok, false});
}

bool askYesNo(QWidget *parent, const QString &text, const QString &caption, MessageIcon icon)
{
    return showBox(parent, {text, caption, icon, MessageButtons::YesNo, false}) == MessageAnswer::Yes;
}

void showMessage(const QString &text)
{
    showBox(QApplication::activeWindow(),
            {text, QApplication::applicationName(), MessageIcon::None, MessageButtons::Ok, true});
}

void setMessageBoxHook(MessageBoxHook hook)
{
    messageBoxHook() = std::move(hook);
}

QWidget *shownOrNone(QWidget *window)
{
    return window && window->isVisible() ? window : nullptr;
}
