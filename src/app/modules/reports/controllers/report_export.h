#pragma once

#include <QCoroTask>
#include <QString>

// Writing an exported register into the user's downloads folder, and telling the user how it
// went. Success is told once the file is written; a file of the same name is replaced only when
// the user agrees.
namespace ReportExport {

inline const QString exported = QStringLiteral("Document is successfully exported to download folder.");
inline const QString noFolder = QStringLiteral("Error while exporting");
inline const QString failed =
    QStringLiteral("The file could not be written.\nPlease check the download folder and try again.");
inline const QString replaceTitle = QStringLiteral("File already exists");
QString replaceQuestion(const QString& fileName);

enum class Outcome { written, exists, notWritten };

// The downloads folder, made when the desktop names one that does not exist yet; "" when none
// is named or it cannot be made.
QString downloadsFolder();

// A file name with the characters that would lead out of its folder replaced.
QString safeFileName(QString name);

// Writes `text` as UTF-8 without a byte-order mark to `folder`/`fileName`, whole or not at all,
// off the UI thread. An existing file is left as it is (exists) unless `replace` is set.
QCoro::Task<Outcome> write(QString folder, QString fileName, QString text, bool replace);

// The export as the user sees it: no downloads folder, a failed write and success are told; an
// existing file is replaced only after a yes. Not awaited by its callers.
QCoro::Task<void> save(QString fileName, QString text);

} // namespace ReportExport
