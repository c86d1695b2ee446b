#pragma once

#include "app/domain/inventory_stage_manager.h"
#include "app/widgets/hk_dialog.h"
#include "platform/state/observable.h"

#include <functional>
#include <memory>

class QCheckBox;
class QPushButton;

// "Select Column": one tick box per offered stage. Ticking and unticking change the caller's
// selection at once, so the table's stage columns follow while the dialog is open; "Done"
// closes the dialog and hands the selection on. Closing it any other way hands nothing on and
// leaves the changed selection as it is.
class ColumnSelect : public HkDialog {
    Q_OBJECT
public:
    using Done = std::function<void(QList<StageEntry>)>;

    // `selection` is kept alive with its owner for as long as the dialog lives.
    ColumnSelect(QList<StageEntry> offered, std::shared_ptr<rx::RxList<StageEntry>> selection, Done onDone,
                 QWidget* parent = nullptr);

    // Opens the dialog over `parent`; it deletes itself when closed.
    static ColumnSelect* open(QList<StageEntry> offered, std::shared_ptr<rx::RxList<StageEntry>> selection, Done onDone,
                              QWidget* parent);

    // The tick box of the stage shown as `name`, or null.
    QCheckBox* box(const QString& name) const;
    QPushButton* doneButton() const { return m_done; }

private:
    ColumnSelect(QList<StageEntry> offered, std::shared_ptr<rx::RxList<StageEntry>> selection, Done onDone,
                 QWidget* parent, QWidget* body, QPushButton* done);
    void toggle(const StageEntry& stage, bool ticked);

    std::shared_ptr<rx::RxList<StageEntry>> m_selection;
    QList<QCheckBox*> m_boxes;
    QPushButton* m_done;
};
