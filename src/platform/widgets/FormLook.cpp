/*
 * Picks the forms' font family once and applies a font or a background colour to a form.
 * songTiFont looks up the family on its first call and reuses it for the rest of the run.
 * setFormFont sets the font on the form, then walks its direct children depth-first. It skips
 * other windows and widgets that already had a font set, and does not descend into them.
 */
#include "platform/widgets/FormLook.h"

#include <QFontDatabase>
#include <QWidget>

#include <functional>

namespace
{
QString formFontFamily()
{
    const QStringList installed = QFontDatabase::families();
    // The first of the three names that is installed wins, so 宋体 is preferred over its other
    // spellings.
    for (const QString &name : {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")})
        if (installed.contains(name))
            return name;
    // Without 宋体, the Chinese font the system prefers, then any Chinese font there is.
    for (const QString &name : {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")})
        if (installed.contains(name))
            return name;
    const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    // Empty when no Simplified Chinese font is installed; songTiFont then keeps the default family
    // and only sets the height.
    return chinese.isEmpty() ? QString() : chinese.first();
}
} // namespace

QFont songTiFont(int pixelHeight)
{
    // Static: the lookup runs on the first call only, so fonts installed later in the run are not
    // seen.
    static const QString family = formFontFamily();
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(pixelHeight);
    return font;
}

void setFormFont(QWidget *form, const QFont &font)
{
    form->setFont(font);
    // Other windows and widgets with a font of their own (and what they hold) keep theirs.
    const std::function<void(QWidget *)> setOnChildren = [&](QWidget *parent) {
        for (QWidget *widget : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (widget->isWindow() || widget->testAttribute(Qt::WA_SetFont))
                continue;
            widget->setFont(font);
            setOnChildren(widget);
        }
    };
    setOnChildren(form);
}

void setFormColor(QWidget *form, const QColor &color)
{
    QPalette palette = form->palette();
    palette.setColor(QPalette::Window, color);
    form->setPalette(palette);
    // Without auto-fill, a form that is not a window would not paint its Window colour.
    form->setAutoFillBackground(true);
}
