/*
 * Picks a range of days on one calendar without blocking the caller of open(). A chosen day goes
 * through choose(), which moves m_first and m_last, and mark() then redraws the highlighted days
 * and the text from them. m_endNext says whether the next day may end the range; it begins false,
 * so the first choice starts a new range whatever was preset. open() ties onChosen to acceptance,
 * so cancelling calls nothing.
 */
#include "date_range_picker.h"

#include "app/domain/date_time_text.h"
#include "platform/widgets/item_choice.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

DateRangePicker::DateRangePicker(const QDate& first, const QDate& last, const QDate& minimum, const QDate& maximum,
                                 QWidget* parent)
    : QDialog(parent),
      m_calendar(new QCalendarWidget(this)),
      m_shown(new QLabel(this)),
      m_okay(new QPushButton(QStringLiteral("Okay"), this)),
      m_first(first),
      m_last(last)
{
    setWindowTitle(QStringLiteral("Select Range"));
    auto* layout = new QVBoxLayout(this);
    m_calendar->setDateRange(minimum, maximum);
    m_calendar->setSelectedDate(last);
    layout->addWidget(m_shown);
    layout->addWidget(m_calendar);
    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setProperty("outlined", true);
    cancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(m_okay);
    buttons->addStretch();
    layout->addLayout(buttons);
    // Enter on a day chooses it as a click does (Enter is no "Okay" there); a double click is one
    // choice, not the start and the end of a one-day range.
    nav::onDayChosen(m_calendar, [this](const QDate& day) { choose(day); });
    m_okay->setAutoDefault(false);
    connect(m_okay, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    mark();
}

DateRangePicker* DateRangePicker::open(const QDate& first, const QDate& last, const QDate& minimum,
                                       const QDate& maximum, QWidget* parent,
                                       std::function<void(const QDate&, const QDate&)> onChosen)
{
    auto* picker = new DateRangePicker(first, last, minimum, maximum, parent);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &QDialog::accepted, picker,
            [picker, onChosen = std::move(onChosen)] { onChosen(picker->first(), picker->last()); });
    // The static open() hides the dialog's own, hence the qualified call; it returns at once and
    // the result comes later by the signal.
    picker->QDialog::open();
    return picker;
}

void DateRangePicker::choose(const QDate& day)
{
    // From a preset range, day 5 gives 5 - 5, then 9 gives 5 - 9; a following 7 starts again with
    // 7 - 7, and 3, being earlier, with 3 - 3.
    if (m_endNext && day >= m_first) {
        m_last = day;
        m_endNext = false;
    } else {
        m_first = day;
        m_last = day;
        m_endNext = true;
    }
    mark();
}

void DateRangePicker::mark()
{
    // A null date clears the formats of all days, so no mark of the previous range remains.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat inRange;
    inRange.setBackground(palette().color(QPalette::Highlight).lighter(160));
    for (QDate d = m_first; d.isValid() && d <= m_last; d = d.addDays(1))
        m_calendar->setDateTextFormat(d, inRange);
    // Read after the range is marked, so that today keeps the highlight when it lies in the range.
    QTextCharFormat today = m_calendar->dateTextFormat(QDate::currentDate());
    today.setFontWeight(QFont::Bold);
    today.setFontUnderline(true);
    m_calendar->setDateTextFormat(QDate::currentDate(), today);
    m_shown->setText(DateTimeText::listDate(QDateTime(m_first, QTime(0, 0))) + QStringLiteral(" - ")
                     + DateTimeText::listDate(QDateTime(m_last, QTime(0, 0))));
}
