#pragma once

#include "app/database/schema/category_info.h"
#include "app/database/schema/client_info.h"
#include "app/database/schema/product_info.h"
#include "app/domain/batch_specs_pref.h"
#include "app/domain/constants.h"
#include "app/domain/inventory_stage_manager.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

// The screens that one part of the application opens and another provides, each a request type
// holding the parameters it opens with (see Screens::open). Until its module installs an opener,
// a request shows its placeholder: a page, or a dialog, with its title. Every parameter has a
// default, so that a request names only the leading ones it needs. A request that names an
// `Answer` opens a screen that gives its caller what the user made there (see Screens::ask).
struct Placeholder {
    QString title;
    bool dialog = false;
};

// The product editor for a new product of the type.
struct ProductEditorRequest {
    ProductType type = ProductType::sales;
    bool operator==(const ProductEditorRequest&) const = default;
    Placeholder placeholder() const
    {
        return {type == ProductType::sales ? QStringLiteral("Add Sale Product")
                                           : QStringLiteral("Add Purchase Material")};
    }
};

// A new product of the type in a dialog over `parent`'s window, for a picker that lists it next;
// answers the product of the asked type it saved.
struct NestedProductEditorRequest {
    ProductType type = ProductType::sales;
    QWidget* parent = nullptr;
    using Answer = product_info;
    bool operator==(const NestedProductEditorRequest&) const = default;
    Placeholder placeholder() const
    {
        return {type == ProductType::sales ? QStringLiteral("Add Sale Product")
                                           : QStringLiteral("Add Purchase Material"),
                true};
    }
};

// The add-category dialog, the type shown first; answers the category it stored.
struct AddCategoryRequest {
    ProductType shownType = ProductType::sales;
    using Answer = category_info;
    bool operator==(const AddCategoryRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Add Category"), true}; }
};

// The dialog for a new batch specification schema, the type shown first; answers the schema
// described there, which it does not store.
struct BatchSpecificationSchemaRequest {
    ProductType shownType = ProductType::sales;
    using Answer = BatchSpecsPrefWithProductType;
    bool operator==(const BatchSpecificationSchemaRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Add Batch Specifications"), true}; }
};

// The company dialog: the first registration of the signed-in owner's company, or its update.
struct CompanyDetailsRequest {
    bool update = false;
    bool operator==(const CompanyDetailsRequest&) const = default;
    Placeholder placeholder() const
    {
        return {update ? QStringLiteral("Company Updation") : QStringLiteral("Company Registration"), true};
    }
};

// The client dialog for a new customer or supplier; answers the client it stored.
struct ClientEditorRequest {
    ClientType type = ClientType::customer;
    using Answer = client_info;
    bool operator==(const ClientEditorRequest&) const = default;
    Placeholder placeholder() const
    {
        return {type == ClientType::customer ? QStringLiteral("Add Customer") : QStringLiteral("Add Supplier"), true};
    }
};

// The add-document screen: single mode for a new production batch, bulk for goods received;
// with a document id, the header edit of that inward or internal document.
struct AddDocumentRequest {
    DocTypes docType = DocTypes::internal;
    GenerateDocMode mode = GenerateDocMode::bulk;
    QString editDocumentId = {};
    bool operator==(const AddDocumentRequest&) const = default;
    Placeholder placeholder() const
    {
        return {mode == GenerateDocMode::single ? QStringLiteral("New Batch")
                                                : QStringLiteral("Challan Entry(Inward)")};
    }
};

// Pieces a move screen starts with: per batch number, its piece numbers (from 1), in the order
// they were found.
using BatchSeqList = QList<std::pair<QString, QList<int>>>;

// The stage-move screen: pieces of the stage type go to `target`, from the listed stages only
// (an empty list: from any stage); with a document id, the header edit of that dispatch or
// return document; with `batchSeqList`, those pieces are offered at once.
struct StageMoveRequest {
    StageType type = StageType::sales;
    Stages target = Stages::none;
    QList<Stages> fromStages = {};
    QString editDocumentId = {};
    BatchSeqList batchSeqList = {};
    bool operator==(const StageMoveRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Move Stock to ") + StageName::displayName(target)}; }
};

// The batch update screen; with a batch number and a from-stage it starts with that batch's
// pieces at that stage; with `batchSeqList`, with those pieces (at the from-stage).
struct BatchUpdateRequest {
    StageType type = StageType::sales;
    QString batchNo = {};
    std::optional<Stages> fromStage = {};
    BatchSeqList batchSeqList = {};
    bool operator==(const BatchUpdateRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Update Inventory Batch")}; }
};

// The print-label dialog, its batch number field pre-filled (empty: none).
struct PrintLabelsRequest {
    QString batchNumber;
    bool operator==(const PrintLabelsRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Print Labels"), true}; }
};

// The batch history dialog; with a batch number it searches for it at once.
struct BatchHistoryRequest {
    QString batchNumber;
    bool operator==(const BatchHistoryRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Batch History"), true}; }
};

// The document details dialog of one stock document.
struct DocumentDetailsRequest {
    QString docId;
    bool operator==(const DocumentDetailsRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Document Details"), true}; }
};

// The challan register of inward or outward documents.
struct ChallanRegisterRequest {
    DocTypes docType = DocTypes::inward;
    bool operator==(const ChallanRegisterRequest&) const = default;
    Placeholder placeholder() const
    {
        return {docType == DocTypes::outward ? QStringLiteral("Challan Register(Outward)")
                                             : QStringLiteral("Challan Register(Inward)")};
    }
};

// The dialog of one client with the documents that name it.
struct ClientDetailsRequest {
    QString clientId;
    bool operator==(const ClientDetailsRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Client Documents"), true}; }
};

// The clients register of customers or suppliers.
struct ClientRegisterRequest {
    ClientType type = ClientType::customer;
    bool operator==(const ClientRegisterRequest&) const = default;
    Placeholder placeholder() const
    {
        return {type == ClientType::customer ? QStringLiteral("Customer Register")
                                             : QStringLiteral("Supplier Register")};
    }
};

struct ProductRegisterRequest {
    bool operator==(const ProductRegisterRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Products")}; }
};

struct ProductStockRegisterRequest {
    bool operator==(const ProductStockRegisterRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Product Stock Register")}; }
};

// The product details dialog of one product.
struct ProductDetailsRequest {
    QString productId;
    bool operator==(const ProductDetailsRequest&) const = default;
    Placeholder placeholder() const { return {QStringLiteral("Product Details"), true}; }
};
