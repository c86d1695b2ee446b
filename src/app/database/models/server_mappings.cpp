// Where each synchronised table's server record departs from the table's declaration; every
// other column travels under its own name, as its type says.
#include "server_mappings.h"

namespace ServerRecord {

namespace {

using W = Wire;

// One table's record, worked out once.
template <sql::Record R>
const Mapping& once(const ServerForm& form = {})
{
    static const Mapping mapping = derive(sql::tableInfo<R>(), form);
    return mapping;
}

Override carried(const char* column, Wire wire)
{
    return {column, nullptr, wire};
}

Override renamed(const char* column, const char* key)
{
    return {column, key, std::nullopt};
}

ServerForm overriding(QList<Override> overrides)
{
    return {overrides, DeletedKey::WhenDeleting, nullptr};
}

// A client's address fields always come back as texts, "" for none.
Override clientText(const char* column)
{
    return carried(column, W::ClientText);
}

} // namespace

template <>
const Mapping& mappingOf<category_info>()
{
    return once<category_info>();
}

template <>
const Mapping& mappingOf<product_info>()
{
    // A product is dated by the server's creation of its record.
    return once<product_info>({{}, DeletedKey::WhenDeleting, "product_date"});
}

template <>
const Mapping& mappingOf<specification_info>()
{
    return once<specification_info>();
}

template <>
const Mapping& mappingOf<product_schema_info>()
{
    return once<product_schema_info>(overriding({carried("quantity", W::NumericText)}));
}

template <>
const Mapping& mappingOf<client_info>()
{
    return once<client_info>(overriding({carried("action", W::SentOnly), clientText("addr1"), clientText("addr2"),
                                         clientText("city"), clientText("state"), clientText("pin"),
                                         clientText("phone"), clientText("email"), clientText("gstin")}));
}

template <>
const Mapping& mappingOf<inventory_doc_info>()
{
    return once<inventory_doc_info>(
        overriding({carried("details", W::OptionalJsonText), carried("extras", W::OptionalJsonText)}));
}

template <>
const Mapping& mappingOf<inventory_info>()
{
    return once<inventory_info>();
}

template <>
const Mapping& mappingOf<inventory_status_info>()
{
    return once<inventory_status_info>(
        overriding({carried("states_map", W::JsonText), carried("unit_value", W::UnitValueText),
                    renamed("parent_status_id", "parent_status_Id"), carried("made_change", W::TextOrEmpty)}));
}

template <>
const Mapping& mappingOf<batch_specification_info>()
{
    return once<batch_specification_info>(overriding({carried("order", W::OrderOrZero)}));
}

template <>
const Mapping& mappingOf<batch_specification_schema_info>()
{
    // A schema always says whether it is deleted.
    return once<batch_specification_schema_info>({{renamed("isdefualt", "is_default")}, DeletedKey::Always, nullptr});
}

template <>
const Mapping& mappingOf<preference_info>()
{
    // A preference record is never marked deleted.
    return once<preference_info>({{}, DeletedKey::Never, nullptr});
}

} // namespace ServerRecord
