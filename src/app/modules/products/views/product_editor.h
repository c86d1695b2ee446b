#pragma once

#include "app/database/schema/product_info.h"
#include "app/domain/constants.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// How other screens open the product editor.
namespace ProductEditor {

// A new product of the type, as a page on top of the current one (drawer, product register).
void openNew(ProductType type);
// The stored product, as a page.
void openEdit(const QString& productId);
// A new product prefilled from `sourceId`, as a page.
void openCopy(ProductType type, const QString& sourceId);
// A new product in a dialog over `parent`, its controller under a fresh 5-character tag;
// completes when the dialog has closed, with the product of the asked type it saved, or none
// (closed without saving, or saved as the other type).
QCoro::Task<std::optional<product_info>> openNested(ProductType type, QWidget* parent);

} // namespace ProductEditor
