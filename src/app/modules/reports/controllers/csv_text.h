#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The text of an exported register: fields separated by ",", a field that holds a comma, a
// double quote, a carriage return or a line feed enclosed in double quotes with its quotes
// doubled, records separated by CR LF with none after the last.
namespace CsvText {

QString field(const QString& value);
QString text(const QList<QStringList>& records);

} // namespace CsvText
