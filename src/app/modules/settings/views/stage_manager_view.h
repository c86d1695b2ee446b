#pragma once

#include "app/modules/settings/controllers/stage_manager_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>

class HkDialog;
class QListWidget;
class SegmentToggle;

// The dialog "Department Manager": the company's sale and purchase departments, reordered by
// dragging or with Ctrl+Up / Ctrl+Down, added through "Add Department", removed with the red
// button or Delete, and stored by "Save". One object per opening; it goes with its dialog.
class StageManagerView : public QObject {
    Q_OBJECT
public:
    StageManagerView();

    // Makes one and opens it without waiting.
    // Completes once its dialog has closed (or none opened).
    static QCoro::Task<void> open();
    // Completes when the dialog has closed (at once when the stored lists cannot be read).
    QCoro::Task<void> getDialog();
    void addDepartment();
    QCoro::Task<void> onSave();

    StageManagerController& controller() { return *m_controller; }
    HkDialog* dialog() const { return m_dialog; }
    QListWidget* list() const { return m_list; }
    HkDialog* addDialog() const { return m_addDialog; }
    SegmentToggle* segments() const { return m_segments; }

private:
    QWidget* body();
    void showList();
    void showSegments();
    void openAddDialog();

    std::unique_ptr<StageManagerController> m_controller;
    QPointer<HkDialog> m_dialog;
    QPointer<HkDialog> m_addDialog;
    QListWidget* m_list = nullptr;
    SegmentToggle* m_segments = nullptr;
};
