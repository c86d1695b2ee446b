/*
 * Shows two observed dates in read-only fields and lets one picker choose them as a pair. Key
 * presses and mouse releases on either field pass through eventFilter() to openPicker(); the
 * chosen days go to onChosen alone, and the fields change when the observed dates do, through
 * showDates().
 */
#include "date_range_fields.h"

#include "app/domain/date_time_text.h"
#include "app/widgets/date_range_picker.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QLineEdit* field(const QString& label, QWidget* owner, QHBoxLayout* row)
{
    auto* column = new QVBoxLayout();
    column->addWidget(new QLabel(label, owner));
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(label);
    edit->setAccessibleName(label);
    edit->setReadOnly(true);
    edit->setMaximumWidth(200);
    column->addWidget(edit);
    row->addLayout(column);
    return edit;
}

} // namespace

// The two dates are kept by reference and read again at each opening and each change, so they have
// to outlive this widget.
DateRangeFields::DateRangeFields(rx::Rx<QDateTime>& start, rx::Rx<QDateTime>& end,
                                 std::function<void(const QDate&, const QDate&)> onChosen, QWidget* parent)
    : QWidget(parent), m_startDate(start), m_endDate(end), m_onChosen(std::move(onChosen))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_start = field(QStringLiteral("Start Date"), this, row);
    m_end = field(QStringLiteral("End Date"), this, row);
    for (QLineEdit* edit : {m_start, m_end})
        edit->installEventFilter(this);
    start.listen(this, [this] { showDates(); });
    end.listen(this, [this] { showDates(); });
    showDates();
}

void DateRangeFields::showDates()
{
    m_start->setText(DateTimeText::listDate(m_startDate()));
    m_end->setText(DateTimeText::listDate(m_endDate()));
}

bool DateRangeFields::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_start || watched == m_end) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                // The key ends here, so it reaches neither the field nor a dialog's default
                // button; other keys, such as Tab, go on as usual.
                openPicker();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            openPicker();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DateRangeFields::openPicker()
{
    // The picker works in calendar days, and a moment late in the UTC day can already be the next
    // day in local time.
    const QDate first = m_startDate().toLocalTime().date();
    const QDate last = m_endDate().toLocalTime().date();
    DateRangePicker* picker =
        DateRangePicker::open(first, last, QDate(2000, 1, 1), QDate(3000, 1, 1), window(), m_onChosen);
    Q_EMIT pickerShown(picker);
}
