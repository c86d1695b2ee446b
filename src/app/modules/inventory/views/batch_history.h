#pragma once

#include "app/database/queries/batch_status_history.h"
#include "platform/state/bound_task.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

class HkDialog;
class PieceTimelineModel;
class PieceTimelineView;
class QLineEdit;
class QVBoxLayout;

// The dialog "Batch History": one batch's product and, per piece, the stages it went through with
// the date it got to each. The user types a batch number or a piece code and searches; the dialog
// only reads. One object per opening; it goes with its dialog.
class BatchHistory : public QObject {
    Q_OBJECT
public:
    rx::Rx<std::optional<InventoryWithListStatus>> history;

    // Opens the dialog (not awaited); with a batch number it is filled in and searched at once.
    static BatchHistory* getDialog(const QString& batchNumber = QString());

    // Searches for the field's text: the card and timelines of the batch, or, when none has the
    // number, the empty state and "No data found for <number>".
    QCoro::Task<void> onSubmitted();

    HkDialog* dialog() const;
    QLineEdit* batchField() const { return m_field; }
    // The pieces of the batch shown, one row each; empty while no batch is shown.
    const PieceTimelineModel& pieces() const { return *m_pieces; }
    PieceTimelineView* piecesView() const { return m_piecesView; }

private:
    explicit BatchHistory(HkDialog* dialog);
    void build(QWidget* body);
    void showHistory();
    void nameStages(const InventoryWithListStatus& shown);

    QPointer<HkDialog> m_dialog;
    QLineEdit* m_field = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    PieceTimelineModel* m_pieces = nullptr;
    PieceTimelineView* m_piecesView = nullptr;
    rx::LatestLoad m_search;
    rx::LatestLoad m_naming;
};
