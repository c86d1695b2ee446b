#pragma once

#include "app/database/schema/batch_specification_info.h"
#include "app/database/schema/batch_specification_schema_info.h"

// One batch specification value with the schema that names it.
struct BatchSpecificationEntry {
    batch_specification_info specification;
    batch_specification_schema_info schema;

    bool operator==(const BatchSpecificationEntry&) const = default;
};
