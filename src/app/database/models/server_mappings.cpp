// The record of each synchronised table on the server: its keys, the columns they carry and
// how. Keys are listed in the order the records are written.
#include "server_mappings.h"

namespace ServerRecord {

using W = Wire;

template <>
const Mapping& mappingOf<category_info>()
{
    static const Mapping m{"product_category_info",
                           {{"id", "id", W::Text}, {"name", "name", W::Text}, {"product_type", "product_type", W::Integer}}};
    return m;
}

template <>
const Mapping& mappingOf<product_info>()
{
    static const Mapping m{"product_info",
                           {{"id", "id", W::Text}, {"name", "name", W::Text}, {"code", "code", W::Text},
                            {"description", "description", W::OptionalText}, {"enabled", "enabled", W::Boolean},
                            {"type", "type", W::Integer}, {"pkg_multiplier", "pkg_multiplier", W::Integer},
                            {"category_id", "category_id", W::OptionalText}, {"base_unit", "base_unit", W::Integer},
                            {"extras", "extras", W::OptionalText}},
                           DeletedKey::WhenDeleting,
                           "product_date"};
    return m;
}

template <>
const Mapping& mappingOf<specification_info>()
{
    static const Mapping m{"product_specification_info",
                           {{"id", "id", W::Text}, {"field", "field", W::Text}, {"value", "value", W::Text},
                            {"product_id", "product_id", W::Text}}};
    return m;
}

template <>
const Mapping& mappingOf<product_schema_info>()
{
    static const Mapping m{"product_schema_info",
                           {{"id", "id", W::Text}, {"quantity", "quantity", W::NumericText},
                            {"sale_product", "sale_product", W::Text}, {"purchase_product", "purchase_product", W::Text},
                            {"unit", "unit", W::Integer}}};
    return m;
}

template <>
const Mapping& mappingOf<client_info>()
{
    static const Mapping m{"client_info",
                           {{"id", "id", W::Text}, {"name", "name", W::Text}, {"type", "type", W::Integer},
                            {"action", "action", W::SentOnly}, {"addr1", "addr1", W::ClientText},
                            {"addr2", "addr2", W::ClientText}, {"city", "city", W::ClientText},
                            {"state", "state", W::ClientText}, {"pin", "pin", W::ClientText},
                            {"phone", "phone", W::ClientText}, {"email", "email", W::ClientText},
                            {"gstin", "gstin", W::ClientText}}};
    return m;
}

template <>
const Mapping& mappingOf<inventory_doc_info>()
{
    static const Mapping m{"inventory_doc_info",
                           {{"id", "id", W::Text}, {"type", "type", W::Integer}, {"dc_no", "dc_no", W::Text},
                            {"invoice_no", "invoice_no", W::OptionalText}, {"po_no", "po_no", W::OptionalText},
                            {"details", "details", W::OptionalJsonText}, {"extras", "extras", W::OptionalJsonText},
                            {"inventory_date", "inventory_date", W::Date}, {"client_id", "client_id", W::OptionalText}}};
    return m;
}

template <>
const Mapping& mappingOf<inventory_info>()
{
    static const Mapping m{"inventory_info",
                           {{"product_id", "product_id", W::Text}, {"batch_no", "batch_no", W::Text}, {"id", "id", W::Text},
                            {"inventory_doc_id", "inventory_doc_id", W::Text}}};
    return m;
}

template <>
const Mapping& mappingOf<inventory_status_info>()
{
    static const Mapping m{"inventory_status_info",
                           {{"date", "date", W::Date}, {"note", "note", W::Text},
                            {"parent_status_Id", "parent_status_id", W::Text}, {"unit", "unit", W::Integer},
                            {"used", "used", W::Number}, {"unit_value", "unit_value", W::UnitValueText},
                            {"states_map", "states_map", W::JsonText}, {"inventory_id", "inventory_id", W::Text},
                            {"id", "id", W::Text}}};
    return m;
}

template <>
const Mapping& mappingOf<batch_specification_info>()
{
    static const Mapping m{"batch_specification_info",
                           {{"id", "id", W::Text}, {"value", "value", W::Text}, {"schema_id", "schema_id", W::Text},
                            {"inventory_id", "inventory_id", W::Text}, {"selected", "selected", W::Boolean},
                            {"order", "order", W::OrderOrZero}}};
    return m;
}

template <>
const Mapping& mappingOf<batch_specification_schema_info>()
{
    static const Mapping m{"batch_specification_schema_info",
                           {{"id", "id", W::Text}, {"name", "name", W::Text}, {"option", "option", W::Text},
                            {"type", "type", W::Integer}, {"is_default", "isdefualt", W::Boolean},
                            {"product_type", "product_type", W::Integer}},
                           DeletedKey::Always};
    return m;
}

template <>
const Mapping& mappingOf<preference_info>()
{
    static const Mapping m{"preference_info",
                           {{"id", "id", W::OptionalText}, {"key", "key", W::Text}, {"value", "value", W::OptionalText}},
                           DeletedKey::Never};
    return m;
}

} // namespace ServerRecord
