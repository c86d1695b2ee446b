#pragma once

#include <QCoroTask>

class QWidget;

// "Product Specifications": the default specification names of sale products and of purchase
// materials, each list with its sync sign.
namespace ProductSpecsDialog {

// Shows the dialog over `parent`; completes when it has closed.
QCoro::Task<void> getDialog(QWidget* parent = nullptr);

} // namespace ProductSpecsDialog
