/*
 * Base dialog for the program's forms: sets a Chinese-capable 15-pixel font and a white filled
 * background, and links the action list to the image list. On its first show it centres itself on
 * its screen's available area, unless it is maximized or full screen.
 */
#include "shell/uBaseForm.h"

#include "ui_FrmBaseForm.h"

#include <QFontDatabase>
#include <QScreen>

QFont BaseFormFont()
{
    QFont font;
    const QStringList installed = QFontDatabase::families();
    QString family;
    // Families are tried in this order; the first one installed wins.
    for (const QString &name : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")})
        if (installed.contains(name)) {
            family = name;
            break;
        }
    // Falls back to the first Simplified Chinese family; with none installed, the default family
    // stays.
    if (family.isEmpty()) {
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        if (!chinese.isEmpty())
            family = chinese.first();
    }
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(15);
    return font;
}

TFrmBaseForm::TFrmBaseForm(QWidget *owner) : QDialog(owner)
{
    Ui::FrmBaseForm ui;
    ui.setupUi(this);
    // A derived form's own layout names the form; a generated layout only names a form that has no name yet.
    setObjectName(QString());
    setFont(BaseFormFont());
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);
    actionListBase.Images = &imageListBase;
}

void TFrmBaseForm::showEvent(QShowEvent *event)
{
    // FPlaced makes the centring happen once, so later shows keep wherever the dialog was moved.
    if (!FPlaced) {
        FPlaced = true;
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            if (QScreen *screen = this->screen()) {
                // The frame geometry includes the window frame, so the whole window is centred,
                // not just its client area.
                QRect frame = frameGeometry();
                frame.moveCenter(screen->availableGeometry().center());
                move(frame.topLeft());
            }
    }
    QDialog::showEvent(event);
}
