#pragma once

#include "app/utils/inventory_records/report_info.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Shared helpers of every part of the application. No state, no instances.
class Utils {
public:
    Utils() = delete;

    // A record id: `length` characters from a-z and 0-9.
    static QString generateRandomString(int length = 15);

    // The signed-in user is the company's owner (account_type 0); fails when nobody is signed in.
    static bool isAdmin();

    // The number after `last`: the first run of digits counted up and zero-padded to its width,
    // with the text around it kept (DOC_000 -> DOC_001, P_999 -> P_1000); "" when there is none.
    static QString generateNextNumber(const QString& last);

    // Day of the year, from 001.
    static QString getFinancialDay(const QDateTime& date);

    // "1,3,5-8" -> 1, 3, 5, 6, 7, 8. Parts that are no number or range are skipped.
    static QList<int> parsePrintNumberInput(const QString& text);

    // The company logo file "company_logo.png" beside the database. Failures are logged and
    // swallowed.
    static QString companyLogoFile();
    static QCoro::Task<std::optional<QByteArray>> getCompanyLogo();
    static QCoro::Task<bool> companyLogoExists();
    static QCoro::Task<void> saveCompanyLogo(QByteArray bytes);
    static QCoro::Task<void> deleteCompanyLogo();

    // Decodes an image, scales it to 300 pixels wide and encodes it as JPEG of quality 85;
    // fails with "Unable to decode image." when the bytes are no image.
    static QCoro::Task<QByteArray> compressAndResizeImage(QByteArray bytes);

    // The document with its product lines and what each line's production consumed; none when
    // the document is missing, marked deleted or has no line to show.
    static QCoro::Task<std::optional<ReportInfo>> getDocumentReportData(QString docId);
};
