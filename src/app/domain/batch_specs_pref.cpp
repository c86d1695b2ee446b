/*
 * Turns the fields of a schema dialog into a checked record, and converts its option list to and
 * from JSON text. Refused input comes back as a message, while malformed stored JSON throws.
 */
#include "batch_specs_pref.h"

#include "app/domain/record_codes.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <stdexcept>

std::variant<BatchSpecsPref, QString> BatchSpecsForm::collect(const QString& name, int type,
                                                              const QStringList& optionTexts, const QString& id)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return nameRequired;
    QStringList options;
    // Other types skip this block, so any option texts passed with them are dropped. For an array,
    // " S ", "" and "M" become "S" and "M"; duplicates stay.
    if (type == enumIndex(BatchSpecType::array)) {
        for (const QString& text : optionTexts)
            if (!text.trimmed().isEmpty())
                options.append(text.trimmed());
        if (options.isEmpty())
            return optionRequired;
    }
    return BatchSpecsPref{trimmed, type, options, id.isEmpty() ? RecordCodes::generateRandomString(15) : id};
}

QString BatchSpecsForm::optionsToJson(const QStringList& options)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(options)).toJson(QJsonDocument::Compact));
}

QStringList BatchSpecsForm::optionsFromJson(const QString& json)
{
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // Text that does not parse gives a null document, so it fails here just like a JSON object
    // does.
    if (!document.isArray())
        throw std::invalid_argument("a schema's options are no JSON array");
    QStringList options;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            throw std::invalid_argument("a schema's option is no text");
        options.append(value.toString());
    }
    return options;
}
