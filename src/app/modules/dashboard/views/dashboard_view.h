#pragma once

#include "app/utils/inventory_records/dashboard_records.h"

#include <QWidget>

#include <memory>

class DashboardController;
class DashboardSelectProduct;
class ProductsTableView;
class QBoxLayout;
class QFrame;
class QHBoxLayout;
class StageTileGroup;

// The page of "/dashboard", "Inventory Dashboard": the product picker and the chosen product's
// tiles per department, then the two tables of recently active products.
class DashboardView : public QWidget {
    Q_OBJECT
public:
    // Side by side from this width, else one under the other.
    static constexpr int tablesSideBySideFrom = 1080;
    // Large tiles above this width.
    static constexpr int narrowUpTo = 600;

    explicit DashboardView(QWidget* parent = nullptr);

    DashboardSelectProduct* picker() const { return m_picker; }
    QList<StageTileGroup*> tileGroups() const;
    ProductsTableView* salesTableView() const { return m_salesTable; }
    ProductsTableView* purchaseTableView() const { return m_purchaseTable; }
    bool tablesSideBySide() const;

    // What a tap on a tile does: a message, or the batch list dialog.
    void onTileTapped(const StageTile& tile);

Q_SIGNALS:
    void batchListShown(QDialog* dialog);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QFrame* tableCard(const QString& heading, ProductsTableView* table);
    void rebuildTiles();
    void showTable(ProductType type);
    void arrange();

    std::shared_ptr<DashboardController> m_controller;
    DashboardSelectProduct* m_picker;
    QHBoxLayout* m_pickerRow;
    QWidget* m_tilesArea;
    QBoxLayout* m_tables;
    ProductsTableView* m_salesTable;
    ProductsTableView* m_purchaseTable;
    bool m_compact = false;
};
