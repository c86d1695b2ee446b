#include "column.h"

#include <QStringList>

namespace sql {

QString doubleText(double v)
{
    QString text = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1String("inf"))
        && !text.contains(QLatin1String("nan"))) {
        text += QLatin1String(".0");
    }
    return text;
}

QString ValueTraits<QByteArray>::text(const QByteArray& v)
{
    QStringList bytes;
    bytes.reserve(v.size());
    for (char b : v)
        bytes << QString::number(quint8(b));
    return QLatin1Char('[') + bytes.join(QLatin1String(", ")) + QLatin1Char(']');
}

QJsonValue ValueTraits<QByteArray>::json(const QByteArray& v)
{
    QJsonArray bytes;
    for (char b : v)
        bytes.append(int(quint8(b)));
    return bytes;
}

} // namespace sql
