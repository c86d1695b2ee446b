#pragma once

#include "app/database/schema/product_info.h"

#include <QCoroTask>
#include <QList>
#include <QPushButton>

#include <functional>
#include <optional>

class PickListDialog;

// The product button of the date stock report: it shows the report's product ("Select Product"
// while none is set) and opens the picker over every product of both types.
class ReportSelectProduct : public QPushButton {
    Q_OBJECT
public:
    using Picked = std::function<void(const product_info&)>;

    ReportSelectProduct(std::function<std::optional<product_info>()> current, Picked onPicked,
                        QWidget* parent = nullptr);

    // Follows the report's product.
    void showProduct(const std::optional<product_info>& product);

    // Reads the products, then opens the picker over them (pickerShown); not awaited.
    QCoro::Task<void> selectProductDialog();
    PickListDialog* openPicker(QList<product_info> products);

    // The picker's entries for a search term: name or code containing the trimmed term, case
    // ignored, in the order given.
    static QList<product_info> matching(const QList<product_info>& products, const QString& term);

Q_SIGNALS:
    void pickerShown(PickListDialog* picker);

private:
    std::function<std::optional<product_info>()> m_current;
    Picked m_onPicked;
};
