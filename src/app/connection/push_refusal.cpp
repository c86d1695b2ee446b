/*
 * Tells refusals that a repeat cannot change from passing failures, and keeps the same body from
 * being sent again. A push of one collection asks passOver() before each send, reports the outcome
 * through sent() or note(), and calls tell() at its end. The fingerprints live in the shared
 * RefusedPushes and outlast the push, but not the application; the count and the first message
 * belong to one PushRefusals object.
 */
#include "push_refusal.h"

#include "app/connection/server_error_message.h"
#include "platform/pocketbase/client_exception.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include <optional>

namespace PushRefusal {

namespace {

// Gives the refusal held in `error`, or null for any other failure. The exception is copied into
// `holder` because the caught one may be gone after the handler; the pointer is good as long as
// the caller keeps `holder`. `error` must not be null, as rethrowing a null exception_ptr is
// undefined.
const pb::ClientException* refusalOf(std::exception_ptr error, std::optional<pb::ClientException>& holder)
{
    try {
        std::rethrow_exception(error);
    } catch (const pb::UnexpectedAnswer&) {
        // Someone other than the server answered: nothing was refused.
    } catch (const pb::ClientException& refusal) {
        holder = refusal;
        return &*holder;
    } catch (...) {
    }
    return nullptr;
}

// A collection missing from the table is shown under its own name.
QString kindOf(const QString& collection)
{
    static const QHash<QString, QString> kinds{
        {QStringLiteral("product_category_info"), QStringLiteral("category")},
        {QStringLiteral("product_info"), QStringLiteral("product")},
        {QStringLiteral("product_specification_info"), QStringLiteral("product specification")},
        {QStringLiteral("product_schema_info"), QStringLiteral("bill of material line")},
        {QStringLiteral("client_info"), QStringLiteral("client")},
        {QStringLiteral("inventory_doc_info"), QStringLiteral("document")},
        {QStringLiteral("inventory_info"), QStringLiteral("batch")},
        {QStringLiteral("inventory_status_info"), QStringLiteral("batch status")},
        {QStringLiteral("batch_specification_info"), QStringLiteral("batch specification")},
        {QStringLiteral("batch_specification_schema_info"), QStringLiteral("batch specification schema")},
        {QStringLiteral("preference_info"), QStringLiteral("setting")},
        {QStringLiteral("image_info"), QStringLiteral("product picture")},
    };
    return kinds.value(collection, collection);
}

// The name a user knows the record by, else its id.
QString nameOf(const QJsonObject& body)
{
    // The first key with visible text wins: a body with a blank "name" and "dc_no" A-7 gives A-7.
    // A value that is not a string reads as empty and is passed over.
    for (const char* key : {"name", "dc_no", "batch_no", "code", "key", "field"}) {
        const QString text = body.value(QLatin1String(key)).toString();
        if (!text.trimmed().isEmpty())
            return text;
    }
    return body.value(QStringLiteral("id")).toString();
}

} // namespace

bool isFinal(std::exception_ptr error)
{
    std::optional<pb::ClientException> holder;
    const pb::ClientException* refusal = refusalOf(error, holder);
    if (!refusal)
        return false;
    // Any other status, such as 401, 429 or 500, leaves the row to the next push.
    switch (refusal->statusCode()) {
    case 400:
    case 403:
    case 404:
    case 413:
    case 422:
        return true;
    default:
        return false;
    }
}

// Status 413 has its own text; other refusals give the first field's message, or noRight when the
// answer names no field. A product "Oak" refused with "name: Too long" reads: The server refused
// the product "Oak": name: Too long.
QString message(const QString& collection, const QJsonObject& body, std::exception_ptr error)
{
    std::optional<pb::ClientException> holder;
    const pb::ClientException* refusal = refusalOf(error, holder);
    QString why = noRight;
    if (refusal && refusal->statusCode() == 413)
        why = tooLarge;
    else if (refusal)
        why = ServerErrorMessage::firstFieldMessage(*refusal).value_or(noRight);
    if (!why.endsWith(QLatin1Char('.')))
        why += QLatin1Char('.');
    // The three texts go in with a single arg() call, so a name that itself contains %3 is not
    // taken for a place marker.
    return QStringLiteral("The server refused the %1 \"%2\": %3").arg(kindOf(collection), nameOf(body), why) + stays;
}

} // namespace PushRefusal

RefusedPushes& RefusedPushes::instance()
{
    static RefusedPushes refused;
    return refused;
}

// QJsonObject keeps its keys sorted, so equal bodies give equal bytes in whatever order they were
// filled. Only the hash is kept, not the body.
QByteArray RefusedPushes::fingerprint(const QJsonObject& body)
{
    return QCryptographicHash::hash(QJsonDocument(body).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256);
}

bool RefusedPushes::isUnchanged(const QString& collection, const QString& id, const QJsonObject& body) const
{
    const auto found = m_refused.constFind(collection + QLatin1Char('/') + id);
    return found != m_refused.cend() && *found == fingerprint(body);
}

void RefusedPushes::remember(const QString& collection, const QString& id, const QJsonObject& body)
{
    // Replaces an earlier fingerprint: only the body refused last is passed over.
    m_refused.insert(collection + QLatin1Char('/') + id, fingerprint(body));
}

void RefusedPushes::forget(const QString& collection, const QString& id)
{
    m_refused.remove(collection + QLatin1Char('/') + id);
}

bool PushRefusals::passOver(const QString& id, const QJsonObject& body) const
{
    return RefusedPushes::instance().isUnchanged(m_collection, id, body);
}

// Once a row is accepted its old refusal no longer counts, so a later change back to the refused
// body is tried again.
void PushRefusals::sent(const QString& id)
{
    RefusedPushes::instance().forget(m_collection, id);
}

// False leaves the failure to the caller, with nothing remembered or counted.
bool PushRefusals::note(const QString& id, const QJsonObject& body, std::exception_ptr error)
{
    if (!PushRefusal::isFinal(error))
        return false;
    RefusedPushes::instance().remember(m_collection, id, body);
    if (m_count++ == 0)
        m_first = PushRefusal::message(m_collection, body, error);
    return true;
}

// The count is not reset, so a second call would tell the same again.
void PushRefusals::tell() const
{
    if (m_count == 0)
        return;
    QString text = m_first;
    // The first refusal is already in the text: three refusals give its message and "2 more
    // records".
    if (m_count > 1)
        text += QStringLiteral("\n%1 more records of this kind were refused as well.").arg(m_count - 1);
    Q_EMIT RefusedPushes::instance().refused(text);
}
