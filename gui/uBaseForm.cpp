#include "gui/uBaseForm.h"

#include "ui_FrmBaseForm.h"

#include "platform/vcl/FormLook.h"

#include <QScreen>

QFont BaseFormFont()
{
    return SongTiFont(15);
}

TFrmBaseForm::TFrmBaseForm(QWidget *owner) : QDialog(owner)
{
    Ui::FrmBaseForm ui;
    ui.setupUi(this);
    // A derived form's own layout names the form; a generated layout only names a form that has no name yet.
    setObjectName(QString());
    setFont(BaseFormFont());
    SetFormColor(this, Qt::white);
    actionListBase.Images = &imageListBase;
}

void TFrmBaseForm::showEvent(QShowEvent *event)
{
    if (!FPlaced) {
        FPlaced = true;
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            if (QScreen *screen = this->screen()) {
                QRect frame = frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                move(frame.topLeft());
            }
    }
    QDialog::showEvent(event);
}
