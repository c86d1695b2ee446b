/*
 * Splits and joins piece codes: "B-7-12" gives batch "B-7" and piece 12.
 */
#include "piece_code.h"

#include <algorithm>

std::optional<PieceCode> PieceCode::split(QStringView code)
{
    const qsizetype dash = code.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    PieceCode parts{code.left(dash).toString(), std::nullopt};
    const QStringView last = code.mid(dash + 1);
    // Checked first because toInt would also take a sign or surrounding spaces. With digits too
    // large for an int, the piece number stays empty.
    const bool digits = !last.isEmpty() && std::ranges::all_of(last, [](QChar c) { return c >= u'0' && c <= u'9'; });
    bool fits = false;
    const int number = digits ? last.toInt(&fits) : 0;
    if (fits)
        parts.pieceNo = number;
    return parts;
}

QString pieceCode(QStringView batchNo, int pieceNo)
{
    return batchNo.toString() + QLatin1Char('-') + QString::number(pieceNo);
}
