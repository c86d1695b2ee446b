/*
 * Builds a column of tick boxes and writes each tick straight into a selection list shared with
 * the caller. Stages are matched by name throughout: for the first ticks, for removal and for
 * finding a box. The done callback gets a copy of the list as it stands at the click.
 */
#include "column_select.h"

#include <QCheckBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool holds(const QList<StageEntry>& selection, const QString& name)
{
    return std::any_of(selection.begin(), selection.end(), [&](const StageEntry& entry) { return entry.name == name; });
}

} // namespace

ColumnSelect::ColumnSelect(QList<StageEntry> offered, std::shared_ptr<rx::RxList<StageEntry>> selection, Done onDone,
                           QWidget* parent)
    : ColumnSelect(std::move(offered), std::move(selection), std::move(onDone), parent, new QWidget,
                   new QPushButton(QStringLiteral("Done")))
{
}

// The public constructor delegates here because the body and the button must exist before the
// HkDialog base, which takes both, is constructed.
ColumnSelect::ColumnSelect(QList<StageEntry> offered, std::shared_ptr<rx::RxList<StageEntry>> selection, Done onDone,
                           QWidget* parent, QWidget* body, QPushButton* done)
    : HkDialog(QStringLiteral("Select Column"), body, {done}, 500, 600, parent),
      m_selection(std::move(selection)),
      m_done(done)
{
    setObjectName(QStringLiteral("ColumnSelect"));
    m_done->setAutoDefault(false);
    auto* column = new QVBoxLayout(body);
    for (const StageEntry& stage : offered) {
        auto* box = new QCheckBox(stage.name, body);
        // Set before the signal is connected, so the first ticks do not run toggle and append
        // their stages a second time.
        box->setChecked(holds(m_selection->values(), stage.name));
        connect(box, &QCheckBox::toggled, this, [this, stage](bool ticked) { toggle(stage, ticked); });
        column->addWidget(box);
        m_boxes << box;
    }
    column->addStretch(1);
    connect(m_done, &QPushButton::clicked, this, [this, onDone = std::move(onDone)] {
        const QList<StageEntry> chosen = m_selection->values();
        accept();
        if (onDone)
            onDone(chosen);
    });
}

ColumnSelect* ColumnSelect::open(QList<StageEntry> offered, std::shared_ptr<rx::RxList<StageEntry>> selection,
                                 Done onDone, QWidget* parent)
{
    auto* dialog = new ColumnSelect(std::move(offered), std::move(selection), std::move(onDone), parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qualified because the static open hides the inherited one; it returns at once, with the
    // dialog still showing.
    dialog->QDialog::open();
    if (!dialog->m_boxes.isEmpty())
        dialog->m_boxes.first()->setFocus();
    return dialog;
}

QCheckBox* ColumnSelect::box(const QString& name) const
{
    for (QCheckBox* each : m_boxes)
        if (each->text() == name)
            return each;
    return nullptr;
}

// A ticked stage goes to the end, so columns follow the order of ticking: unticking A in [A, B]
// and ticking it again gives [B, A].
void ColumnSelect::toggle(const StageEntry& stage, bool ticked)
{
    QList<StageEntry> selection = m_selection->values();
    if (ticked)
        selection.append(stage);
    else
        selection.removeIf([&](const StageEntry& entry) { return entry.name == stage.name; });
    m_selection->assign(std::move(selection));
}
