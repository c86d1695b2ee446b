#pragma once

#include "app/modules/settings/controllers/batch_specs_manager_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class HkDialog;
class QCheckBox;
class QListWidget;
class QStackedLayout;
class SegmentToggle;

// The dialog "Batch Specifications": the automatic specification switches and the default
// schemas of the selected product type, added, edited (a tap or Enter on a row) and deleted
// here. One object per opening; it goes with its dialog.
class BatchSpecsManager : public QObject {
    Q_OBJECT
public:
    BatchSpecsManager();

    // Completes once its dialog has closed (or none opened).
    static QCoro::Task<void> open();
    QCoro::Task<void> getDialog();
    QCoro::Task<void> addSchema();
    QCoro::Task<void> editSchema(batch_specification_schema_info row);
    void confirmDelete(const QString& id);

    BatchSpecsManagerController& controller() { return *m_controller; }
    HkDialog* dialog() const { return m_dialog; }
    QListWidget* list() const { return m_list; }
    QList<QCheckBox*> switches() const { return m_switches; }

private:
    QWidget* switchesCard();
    void showList();

    std::unique_ptr<BatchSpecsManagerController> m_controller;
    QPointer<HkDialog> m_dialog;
    QListWidget* m_list = nullptr;
    QStackedLayout* m_states = nullptr;
    QList<QCheckBox*> m_switches;
};
