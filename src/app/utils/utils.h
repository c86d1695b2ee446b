#pragma once

#include "app/domain/record_codes.h"
#include "app/utils/inventory_records/report_info.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QJsonObject>
#include <QStringList>

#include <functional>
#include <optional>

// Shared helpers of every part of the application. No state, no instances. The record codes
// live with the plain values, so the store can make them too.
class Utils : public RecordCodes {
public:
    Utils() = delete;

    // Day of the year, from 001.
    static QString getFinancialDay(const QDateTime& date);

    // "1,3,5-8" -> 1, 3, 5, 6, 7, 8, in order with duplicates; a part with more than one "-" is
    // skipped, a range ending one below its start adds nothing. A part that is no whole number
    // fails with std::invalid_argument, a range ending further below its start with
    // std::out_of_range. A range is bounded by what the caller can print: one that ends past
    // `pieceCount` (a batch's pieces) is refused with std::out_of_range whose text is
    // `printNumbersRefused`, before any of it is listed. Single numbers are the printer's to judge.
    static QList<int> parsePrintNumberInput(const QString& text, int pieceCount);
    static inline const char* const printNumbersRefused = "Please enter a valid number of barcode";

    // The company logo file "company_logo.png" beside the database. Failures are logged and
    // swallowed.
    static QString companyLogoFile();
    static QCoro::Task<std::optional<QByteArray>> getCompanyLogo();
    static QCoro::Task<bool> companyLogoExists();
    static QCoro::Task<void> saveCompanyLogo(QByteArray bytes);
    static QCoro::Task<void> deleteCompanyLogo();

    // The cached company record (preference companyData), none when nothing is cached; fails
    // when the stored text is no JSON object.
    static QCoro::Task<std::optional<QJsonObject>> getCompanyData();

    // Decodes an image, scales it to 300 pixels wide and encodes it as JPEG of quality 85, then
    // shrinks it by 0.9 in steps until the JPEG fits in 51,200 bytes; fails with
    // "Unable to decode image." when the bytes are no image. The work runs off the calling
    // thread; the caller resumes on its own when it is done.
    static constexpr qsizetype maxImageBytes = 51200;
    static QCoro::Task<QByteArray> compressAndResizeImage(QByteArray bytes);

    // The document with its product lines and what each line's production consumed; none when
    // the document is missing, marked deleted or has no line to show.
    static QCoro::Task<std::optional<ReportInfo>> getDocumentReportData(QString docId);

    // How the application starts itself again: its own executable, the same arguments, the
    // current working folder.
    struct Restart {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    static Restart currentRestart();
    // Starts the program (no shell involved) and, once it runs, ends this process with code 0.
    static void restartApplication(const Restart& restart);

    // Closes the database, deletes its file with its journal files and the company logo, and
    // one second later calls `restart` (by default the restart above). Nothing may use the
    // database once this is called.
    static QCoro::Task<void> deleteDB(std::function<void()> restart = {});
};
