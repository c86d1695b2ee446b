/*
 * Paints its title centred on a black bar; the style sheet applies only while its id selector
 * equals the object name.
 */
#include "plain_app_bar.h"

#include "app/widgets/hk_app_bar.h"

PlainAppBar::PlainAppBar(const QString& title, QWidget* parent) : QLabel(title, parent)
{
    setObjectName(QStringLiteral("plainAppBar"));
    setAlignment(Qt::AlignCenter);
    setFixedHeight(HKAppBar::barHeight);
    setStyleSheet(QStringLiteral("#plainAppBar { background: black; color: white; font-size: 18px; }"));
}
