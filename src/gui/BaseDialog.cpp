#include "gui/BaseDialog.h"

#include "ui_BaseDialog.h"

#include "platform/widgets/FormLook.h"

#include <QScreen>

QFont baseFormFont()
{
    return songTiFont(15);
}

BaseDialog::BaseDialog(QWidget *owner) : QDialog(owner)
{
    Ui::BaseDialog ui;
    ui.setupUi(this);
    // A derived form's own layout names the form; a generated layout only names a form that has no name yet.
    setObjectName(QString());
    setFont(baseFormFont());
    setFormColor(this, Qt::white);
}

void BaseDialog::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            if (QScreen *screen = this->screen()) {
                QRect frame = frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                move(frame.topLeft());
            }
    }
    QDialog::showEvent(event);
}
