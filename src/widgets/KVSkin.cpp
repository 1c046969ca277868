#include "KVSkin.h"

#include "ComboListPlacement.h"

#include <QApplication>
#include <QFile>
#include <QPalette>

namespace {
// The text colours are the application palette's, not a style-sheet rule on every QWidget:
// such a rule makes the style sheet set a palette on each widget as it is polished, which was
// a sixth of the work of restoring four windows of 64 cells. A widget's own palette or a rule
// of its own still wins, as it did over the rule.
void setTextColour(QPalette &palette, QPalette::ColorGroup group, const QColor &colour)
{
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(group, role, colour);
    QColor placeholder = colour;
    placeholder.setAlpha(128);
    palette.setColor(group, QPalette::PlaceholderText, placeholder);
}
} // namespace

QString KVSkin::styleSheet()
{
    QFile sheet(QStringLiteral(":/qss/res/gray1/Tarvelon_gray1.qss"));
    if (!sheet.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(sheet.readAll());
}

bool KVSkin::apply(QApplication *app)
{
    QPalette palette = QApplication::palette();
    const QColor text(0x1e, 0x1f, 0x24);
    setTextColour(palette, QPalette::Active, text);
    setTextColour(palette, QPalette::Inactive, text);
    // A disabled button must not look like one that can be pressed.
    setTextColour(palette, QPalette::Disabled, QColor(0x8c, 0x8e, 0x96));
    QApplication::setPalette(palette);
    const QString sheet = styleSheet();
    app->setStyleSheet(sheet);
    ComboListPlacement::install();
    return !sheet.isEmpty();
}
