#pragma once

#include "app/domain/inventory_stage_manager.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// The per-piece arrays of a status row, one element per piece in piece-number order (piece n at
// position n-1): `statesMap` holds stage indices, `unitValue` the remaining measures in the default
// unit of the product's unit category.
//
// Written compactly by hand ([13,13,13], [1.0,2.5]): every measure keeps its decimal point, which
// Qt's JSON writer would drop. Read with a JSON parser, so rows from the server ("[1, 2]") read as
// well as our own ("[1.0,2.0]"). Reading fails with std::invalid_argument.
namespace PieceArrays {

// The most pieces a batch holds. The server keeps each array of a status row in a JSON field of
// at most 2,000,000 bytes, and a measure is written at its widest in 24 characters and a comma
// ("-1.7976931348623157e+308,"): 80,000 pieces would fill the field, 50,000 leave it a third free.
constexpr int maxPieces = 50000;

enum class PlainNumbers { any, wholeLiterals };
// A flat array of JSON numbers, as every stored row holds, read without building a document:
// a register reads two of them per row. Anything else, or a number this does not read exactly as
// the JSON parser does (out of a double's range, or longer than 32 characters), gives nothing, and
// the caller reads the text otherwise. A whole number reads as the parser keeps it, so a negative
// zero reads as 0. `wholeLiterals`: every number also written without fraction or exponent ("4",
// not "4.0" or "4e0"), as a JSON integer.
std::optional<QList<double>> plainNumbers(const QString& json, PlainNumbers kind = PlainNumbers::any);
// The same from UTF-8 text into `numbers` (emptied first; its storage is reused); false for
// any other text.
bool plainNumbers(QByteArrayView json, QList<double>& numbers, PlainNumbers kind = PlainNumbers::any);

QString statesMapToJson(const QList<Stages>& stages);
// Every element a whole number from 0 to 19.
QList<Stages> statesMapFromJson(const QString& json);
// Every element a whole number; not checked against the stages.
QList<int> stageIndicesFromJson(const QString& json);
// The same from UTF-8 text, appended to `indices`: a reader of many rows keeps them in one list.
void appendStageIndices(QByteArrayView json, QList<int>& indices);

// Each measure in its shortest form with a decimal point (1.0, 2.5, 0.33). A measure that is not
// finite has no JSON form and fails with std::domain_error.
QString unitValueToJson(const QList<double>& measures);
// Every element any JSON number (1, 1.0, 1e0), taken as a double.
QList<double> unitValueFromJson(const QString& json);
// The same from UTF-8 text, appended to `measures`.
void appendMeasures(QByteArrayView json, QList<double>& measures);

// A measure as it is stored: its two-decimal text (DoubleExtension::toDecimalPlacesString) read
// back, so it shows as stored (0.125 -> 0.13, 0.015 -> 0.02). Fails with std::domain_error when
// the measure is not finite.
double roundMeasure(double measure);

} // namespace PieceArrays
