#pragma once

#include "app/modules/settings/controllers/category_manager_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class HkDialog;
class QListWidget;
class SegmentToggle;

// The dialog "Product Category": the categories of the shown type with their sync signs, added
// through the add-category dialog and deleted when no product uses them. One object per
// opening; it goes with its dialog.
class CategoryManager : public QObject {
    Q_OBJECT
public:
    CategoryManager();

    // Completes once its dialog has closed (or none opened).
    static QCoro::Task<void> open();
    // Completes when the dialog has closed.
    QCoro::Task<void> getDialog();
    QCoro::Task<void> _onCategoryDelete(category_info category);
    QCoro::Task<void> addCategory();

    CategoryManagerController& controller() { return *m_controller; }
    HkDialog* dialog() const { return m_dialog; }
    QListWidget* list() const { return m_list; }
    SegmentToggle* segments() const { return m_segments; }

private:
    void showList();

    std::unique_ptr<CategoryManagerController> m_controller;
    QPointer<HkDialog> m_dialog;
    QListWidget* m_list = nullptr;
    SegmentToggle* m_segments = nullptr;
};
