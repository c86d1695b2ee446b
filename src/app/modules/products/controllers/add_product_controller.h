#pragma once

#include "app/database/schema/category_info.h"
#include "app/database/schema/product_info.h"
#include "app/database/schema/product_schema_info.h"
#include "app/database/schema/specification_info.h"
#include "app/modules/products/controllers/product_editor_records.h"
#include "app/domain/constants.h"
#include "platform/state/controller.h"
#include "platform/state/form_field.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

// The state and logic of one opening of the product editor: a new product, the edit of a stored
// one, or a new one prefilled from another (copy). The save writes the product with its
// specifications, bill of material and images in one transaction and starts the product push.
class AddProductController : public rx::Controller, public std::enable_shared_from_this<AddProductController> {
public:
    static constexpr int maxProductImages = 4;
    static constexpr int maxUnsyncedProducts = 25;
    static inline const QString bomLockedMessage =
        QStringLiteral("You can't change Bill of Materials\nThis Product already used in some inventory");

    // Loading starts when the registry starts the controller.
    AddProductController(std::optional<QString> copyOf, std::optional<QString> editedId,
                         std::optional<ProductType> openedAs);

    const std::optional<QString> productId;
    const std::optional<ProductType> type;
    const std::optional<QString> copyProductId;

    rx::FormField name{&AddProductController::nameValidation};
    rx::FormField code{&AddProductController::productCodeValidation};
    rx::FormField description;
    rx::FormField pkgQty{&AddProductController::pkgValidation};
    rx::FormField specName{&AddProductController::specificationNameValidation};
    rx::Rx<QString> categoryText;

    rx::RxList<std::shared_ptr<SpecsDispay>> specEntries;
    rx::Rx<std::optional<category_info>> selectedCategory;
    rx::RxList<category_info> categories;
    rx::Rx<ProductType> selectedType{ProductType::sales};
    rx::Rx<bool> isEnabled{true};
    rx::RxList<std::shared_ptr<SelectedImageItem>> selectedImages;
    rx::Rx<std::optional<int>> selectedBaseUnit;
    rx::Rx<std::optional<QString>> baseUnitError;
    ActionTypes loadedAction = ActionTypes::none;
    rx::Rx<bool> canEditBom{true};
    std::optional<product_info> lastSavedPurchaseProduct;
    std::optional<product_info> lastSavedSalesProduct;
    rx::RxList<product_info> bomCandidates;
    rx::RxList<std::shared_ptr<PurchaseProducts>> bomRows;
    // Set once the save has written everything: the editor closes.
    rx::Rx<bool> isSaved{false};
    // Whether a save is under way (a second Save press waits for it).
    rx::Rx<bool> isSaving{false};

    // Shows the too-many-unsynced dialog and completes when it closes; the screen sets it.
    std::function<QCoro::Task<void>()> showUnsyncedLimit;
    // Asks for an image file to add; none when the user cancelled. The screen sets it.
    using ImageChooser = std::function<std::optional<QString>()>;

    QCoro::Task<void> loadProduct(std::optional<QString> editedId, std::optional<ProductType> openedAs);
    QCoro::Task<void> loadCopyProduct();
    QCoro::Task<void> populateProductSpec();
    QCoro::Task<void> populateCategories();
    QCoro::Task<void> populateBillOfmaterial();
    QCoro::Task<void> loadProductImage(QString ownerId);

    void onSelectCategory(const category_info& category);
    void onBomProductSelect(const std::optional<product_info>& product);
    // The X of a bill-of-material row; refused while the bill of material is locked.
    void removeBomRow(const QString& rowId);
    // The X of a specification row: hidden, and its value emptied so the save deletes it.
    void hideSpec(const QString& rowId);
    // Adds the row typed in the add-specification dialog; false when the name is refused.
    bool addSpec();
    QCoro::Task<void> pickImage(ImageChooser chooser);
    // The bytes of an image file, compressed and appended; a failure is the user's message.
    QCoro::Task<void> addImageFile(QString path);
    void deleteImage(const std::shared_ptr<SelectedImageItem>& item);
    int visibleImageCount() const;

    static std::optional<QString> nameValidation(const QString& text);
    static std::optional<QString> productCodeValidation(const QString& text);
    static std::optional<QString> pkgValidation(const QString& text);
    // The package multiplier: a whole count of pieces to a package.
    static inline const rx::NumberRule pkgRule{
        1.0, 1000000.0, false, true, QStringLiteral("Package multiplier must be a whole number from 1 to 1000000")};
    static std::optional<QString> specificationNameValidation(const QString& text);
    static std::optional<QString> baseUnitValidation(std::optional<int> unit);

    // Save or Update: checks the input, asks for confirmation, then saves.
    void onClickSaveProducts(std::optional<QString> editedId);
    // Writes everything; false (with the user told why) when nothing was written.
    QCoro::Task<bool> saveProduct(std::optional<QString> editedId);
    void clearProducts();

    // Whether the signed-in user may save this editor's product (create for a new product and
    // a copy, update for an edit).
    bool maySave() const;
    // Whether 26 or more product rows wait for upload.
    static QCoro::Task<bool> hasReachedUnsyncedLimit();
    // A bill-of-material quantity as shown: the shortest text with at least one decimal.
    static QString quantityText(double quantity);

    // Starts the loads of the opening.
    void onInit() override;

private:
    void onTypeChanged();
    // Appends the row of a stored or copied line, unless its component is listed already.
    QCoro::Task<void> appendBomRow(product_schema_info line, QString rowId);
    // Matches stored specifications onto the rows by name (letter case counts).
    void mergeSpecifications(const QList<specification_info>& stored, bool keepStoredIds);
    std::shared_ptr<PurchaseProducts> bomRowFor(const QString& componentId) const;
    void showMessage(const QString& message) const;

    QObject m_context;
    bool m_reactsToType = false;
    // The stored date of an edited product, kept by its save so the code proposal (which
    // follows the newest product) is not thrown back by an edit.
    std::optional<QDateTime> m_loadedDate;
    // Components the user took out in this opening: a reload of the stored lines leaves them out.
    QSet<QString> m_removedComponents;
};
