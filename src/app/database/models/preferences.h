#pragma once

#include "platform/core/named_enum.h"

#include <QList>

// The preference keys: each value's name is the key of one row of preference_info. The names
// are stored and shared with other devices as they stand, misspellings included.
#define TARN_PREFERENCES(X)                                                                                        \
    /* synchronised with the server */                                                                             \
    X(lastBatchSpecs)                                                                                              \
    X(saleDefualtProudctSpecs) X(purchaseDefualtProductSpecs) X(defualtBatchSpecs) X(saleStages) X(purchaseStages) \
        X(lastBillNumber) X(lastDocNumber) X(lastPoNumber) X(labelPrintConfig)                                     \
            X(autoBatchSpecs) /* kept on this device */                                                            \
        X(userToken) X(userData) X(companyData) X(companyToken) X(selectedPrinter) X(labelType)                    \
            X(unsavedDispatchBatch) X(isAutoBatchSelect) X(stockReportColumns)                                     \
                X(isRemoveZeroInStockReport) /* start times of the last pull of each table */                      \
        X(lastSyncCategory) X(lastSyncProduct) X(lastSyncSpecification) X(lastSyncProductSchema) X(lastSyncClient) \
            X(lastSyncInventoryDoc) X(lastSyncInventory) X(lastSyncInventoryStatus) X(lastSyncBatchSpecification)  \
                X(lastSyncBatchSpecSchema) X(lastSyncPreference) /* start times of the last pull of deletions */   \
        X(lastSyncDeleteCategory) X(lastSyncDeleteProduct) X(lastSyncDeleteSpecification)                          \
            X(lastSyncDeleteProductSchema) X(lastSyncDeleteClient) X(lastSyncDeleteInventoryDoc)                   \
                X(lastSyncDeleteInventory) X(lastSyncDeleteInventoryStatus) X(lastSyncDeleteBatchSpecification)    \
                    X(lastSyncDeleteBatchSpecSchema) /* the next page of a running pull */                         \
        X(lastSyncCategoryPage) X(lastSyncProductPage) X(lastSyncSpecificationPage) X(lastSyncProductSchemaPage)   \
            X(lastSyncClientPage) X(lastSyncInventoryDocPage) X(lastSyncInventoryPage)                             \
                X(lastSyncDeleteInventoryStatusPage) X(lastSyncBatchSpecificationPage) X(lastSyncBatchSpecSchemaPage)

#define TARN_PREFERENCE_VALUE(name) name,
enum class Preferences { TARN_PREFERENCES(TARN_PREFERENCE_VALUE) };
#undef TARN_PREFERENCE_VALUE

#define TARN_PREFERENCE_NAME(name) #name,
template <>
struct EnumNames<Preferences> {
    static constexpr std::string_view type = "Preferences";
    static constexpr std::array<std::string_view,
                                std::initializer_list<const char*>{TARN_PREFERENCES(TARN_PREFERENCE_NAME)}.size()>
        names{TARN_PREFERENCES(TARN_PREFERENCE_NAME)};
};
#undef TARN_PREFERENCE_NAME
#undef TARN_PREFERENCES

// The preferences shared by every device of the company: a write marks one for upload and
// pushes it at once; the pulls bring the server's values.
namespace SyncPreferences {

// A new list on every call.
inline QList<Preferences> syncPrefList()
{
    return {Preferences::lastBatchSpecs,
            Preferences::saleDefualtProudctSpecs,
            Preferences::purchaseDefualtProductSpecs,
            Preferences::defualtBatchSpecs,
            Preferences::saleStages,
            Preferences::purchaseStages,
            Preferences::lastBillNumber,
            Preferences::lastDocNumber,
            Preferences::lastPoNumber,
            Preferences::labelPrintConfig,
            Preferences::autoBatchSpecs};
}

} // namespace SyncPreferences
