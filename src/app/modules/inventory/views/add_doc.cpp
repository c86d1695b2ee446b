/*
 * Builds the form for a new or loaded stock document on top of an AddDocController, which holds
 * the data. Edits go straight to the controller field by field; changes made by the controller
 * come back through listeners that arrange the header, refill its fields or rebuild the line
 * cards. Cards are thrown away and made anew, so their closures find a line by id or position and
 * never keep a reference to it. The first show loads the document, and submit() shows the problems
 * under their fields before it hands over to the controller.
 */
#include "add_doc.h"

#include "app/domain/date_limits.h"
#include "app/domain/date_time_text.h"
#include "app/modules/inventory/controllers/add_doc_controller.h"
#include "app/widgets/event_hook.h"
#include "app/widgets/footed_page.h"
#include "app/widgets/focus_next.h"
#include "app/modules/inventory/views/batch_maker.h"
#include "app/modules/inventory/views/bom_batch_select.h"
#include "app/modules/inventory/views/select_client.h"
#include "app/modules/inventory/views/select_product.h"
#include "app/domain/extensions.h"
#include "app/domain/unit_of_measures.h"
#include "app/widgets/busy_button.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_app_bar.h"
#include "app/widgets/hk_date_picker.h"
#include "app/widgets/screens.h"
#include "platform/core/clock.h"
#include "platform/navigation/navigator.h"
#include "platform/state/bound_task.h"
#include "app/domain/log_categories.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Indexed by a line's baseUnit, so the order must follow the numbering of the unit categories.
const QStringList categoryNames{QStringLiteral("Area"), QStringLiteral("Individual Units"), QStringLiteral("Length"),
                                QStringLiteral("Volume"), QStringLiteral("Weight")};

// The number flag only suggests a keyboard to the platform; it does not stop letters, so the
// content still has to be checked on submit.
QLineEdit* textField(QWidget* parent, bool number)
{
    auto* edit = new QLineEdit(parent);
    edit->setMinimumHeight(36);
    if (number)
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

QLabel* errorLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("fieldError"));
    label->hide();
    return label;
}

// Turns the controller's name for a problem into the label under which the error is kept:
// "quantity:2" becomes "Quantity 2", and any other name with one colon becomes a measure. A name
// that fits no pattern passes unchanged.
QString fieldOf(const QString& problemField)
{
    if (problemField == QStringLiteral("docNumber"))
        return QStringLiteral("Doc Number");
    const QStringList parts = problemField.split(QLatin1Char(':'));
    if (parts.size() == 2)
        return (parts[0] == QStringLiteral("quantity") ? QStringLiteral("Quantity ") : QStringLiteral("Measure "))
            + parts[1];
    return problemField;
}

} // namespace

AddDoc::AddDoc(std::optional<QString> docId, DocTypes docType, GenerateDocMode mode, QWidget* parent)
    : QWidget(parent), m_controller(std::make_shared<AddDocController>(mode, docType, std::move(docId)))
{
    setObjectName(QStringLiteral("AddDoc"));
    // Becomes null when the page is destroyed, so callbacks held by the controller or the
    // navigator do not keep a dangling pointer.
    QPointer<AddDoc> self = this;
    m_controller->closeScreen = [self] { nav::Navigator::instance().close(self); };
    m_controller->openPrintLabels = [](const QString& batchNo) { Screens::open(PrintLabelsRequest{batchNo}); };
    m_controller->mayWriteBatches = [] { return GetViews::mayWriteUnsynced(UnsyncedRows::batches); };

    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    showTitle();

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    // A tap into a header field selects its whole text, so that a new number replaces the old one.
    auto* tapSelectsAll = new EventHook(
        [](QObject* watched, QEvent* event) {
            if (event->type() == QEvent::MouseButtonRelease) {
                auto* edit = static_cast<QLineEdit*>(watched);
                // Waits until the field has handled the release itself, which could otherwise undo
                // the selection. The field is the timer's context, so nothing runs once it is
                // gone.
                QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
            }
            // False lets the event go on to the field.
            return false;
        },
        this);
    m_header = new QWidget(form);
    m_grid = new QGridLayout(m_header);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    column->addWidget(m_header);

    m_date = new HKDatePicker(
        QStringLiteral("Date"),
        [self](const QDateTime& at) {
            if (!self)
                return;
            // The text is rebuilt from the picked day, and the controller then checks it the same
            // way as any other date input.
            self->m_controller->dateText = at.date().toString(QStringLiteral("dd-MM-yyyy"));
            self->m_controller->checkDateInput();
        },
        m_controller->date, [](const QDateTime& typed) { return DateLimits::problem(typed); }, m_header);
    m_date->setObjectName(QStringLiteral("Date"));
    m_date->field()->setAccessibleName(QStringLiteral("Date"));
    enterAlwaysMovesOn(m_date->field());
    m_time = new QToolButton(m_date);
    m_time->setObjectName(QStringLiteral("Time"));
    // Keeps the Tab and Enter path going from the date to the next field instead of stopping at
    // the clock.
    m_time->setFocusPolicy(Qt::NoFocus);
    m_time->setAutoRaise(true);
    // Puts the button inside the picker's own row, beside the date field.
    if (auto* row = m_date->findChild<QHBoxLayout*>())
        row->addWidget(m_time);
    connect(m_time, &QToolButton::clicked, this, &AddDoc::pickTime);
    m_controller->date.listen(this, [this] { showTime(); });
    showTime();
    m_labeled.insert(QStringLiteral("Date"), m_date);

    m_supplier = new SelectClient(m_controller, m_header);
    m_supplier->setMinimumHeight(36);
    m_labeled.insert(QStringLiteral("Select Supplier"), labeledField(QStringLiteral("Select Supplier"), m_supplier));

    // The member pointer tells which controller text the field writes to. textEdited fires for
    // typing only, so showHeader() can fill the fields without writing back.
    const auto header = [&](const QString& label, QString AddDocController::*value, bool number) {
        QLineEdit* edit = textField(m_header, number);
        edit->installEventFilter(tapSelectsAll);
        connect(edit, &QLineEdit::textEdited, this,
                [this, value](const QString& text) { (*m_controller).*value = text; });
        enterMovesOn(edit);
        m_labeled.insert(label, labeledField(label, edit));
        return edit;
    };
    m_docNumber = header(QStringLiteral("Doc Number"), &AddDocController::docNumber, true);
    m_billNumber = header(QStringLiteral("Bill Number"), &AddDocController::billNumber, true);
    m_poNumber = header(QStringLiteral("PO Number"), &AddDocController::poNumber, true);
    m_vehicleNumber = header(QStringLiteral("Vehicle Number"), &AddDocController::vehicleNumber, false);
    // Runs after the connection made in header(), which has just stored the text as typed.
    // setText() does not emit textEdited, so there is no loop, but the controller must be given
    // the upper-case text by hand. The cursor is put back because setText() moves it to the end.
    connect(m_vehicleNumber, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int cursor = m_vehicleNumber->cursorPosition();
        m_vehicleNumber->setText(upper);
        m_vehicleNumber->setCursorPosition(cursor);
        m_controller->vehicleNumber = upper;
    });

    m_product = new SelectProroduct(m_controller, form);
    m_product->setMaximumWidth(300);
    column->addWidget(m_product, 0, Qt::AlignHCenter);

    m_linesScroll = new QScrollArea(form);
    m_linesScroll->setObjectName(QStringLiteral("Lines"));
    m_linesScroll->setWidgetResizable(true);
    m_linesArea = new QWidget(m_linesScroll);
    // The layout installs itself on its parent; showLines() gets it back through layout() and
    // relies on it being a QVBoxLayout.
    new QVBoxLayout(m_linesArea);
    m_linesScroll->setWidget(m_linesArea);
    // The lines take the height the fields leave above the actions; in a window too small for
    // their least height the page scrolls.
    m_linesScroll->setMinimumHeight(leastLinesHeight);
    column->addWidget(m_linesScroll, 1);

    m_remarks = textField(form, false);
    connect(m_remarks, &QLineEdit::textEdited, this, [this](const QString& text) { m_controller->remarks = text; });
    connect(m_remarks, &QLineEdit::returnPressed, this, &AddDoc::submit);
    auto* remarks = labeledField(QStringLiteral("Remarks"), m_remarks);
    remarks->setParent(form);
    column->addWidget(remarks);

    m_close = GetViews::dialogButton(QStringLiteral("Close"), true);
    m_submit = GetViews::dialogButton(QStringLiteral("Submit"), false);
    for (QPushButton* action : {m_close, m_submit})
        action->setMinimumWidth(140);
    m_page->addWidget(new FootedPage(form, {m_close, m_submit}, this), 1);
    connect(m_close, &QPushButton::clicked, this, [self] { nav::Navigator::instance().close(self); });
    connect(m_submit, &QPushButton::clicked, this, &AddDoc::submit);
    showBusy(m_submit, m_controller->submitting.running());

    m_controller->mode.listen(this, [this] { arrange(); });
    m_controller->docType.listen(this, [this] { showTitle(); });
    m_controller->headerRevision.listen(this, [this] { showHeader(); });
    m_controller->linesVersion.listen(this, [this] { showLines(); });
    m_controller->pickBoMNow.listen(this, [this] { showLines(); });
    // Listeners report later changes only, so the first state is drawn here. arrange() goes first
    // because it settles the width class that the line cards read.
    arrange();
    showHeader();
    showLines();
}

QString AddDoc::title() const
{
    return m_controller->docType() == DocTypes::inward ? QStringLiteral("New Inward")
                                                       : QStringLiteral("Create New Batch");
}

void AddDoc::showTitle()
{
    // The bar carries its title from its making; a loaded document of the other type gets a new one.
    auto* bar = new HKAppBar(title(), this);
    bar->menuButton()->hide();
    if (m_bar) {
        // replaceWidget() hands back the old layout item, which the caller must delete; the old
        // bar is a separate object and goes with deleteLater().
        delete m_page->replaceWidget(m_bar, bar);
        m_bar->deleteLater();
    } else {
        m_page->insertWidget(0, bar);
    }
    bar->setFixedHeight(HKAppBar::barHeight);
    m_bar = bar;
    setWindowTitle(title());
}

// Wraps a field with its caption, an optional widget beside it and a hidden error label. The label
// text becomes the key in m_errors, so it must be unique on the page; using it again replaces the
// former entry, as happens when cards are rebuilt. The box takes the field's present parent, and
// its layout then moves the field into the box.
QWidget* AddDoc::labeledField(const QString& label, QLineEdit* edit, QWidget* trailing)
{
    auto* box = new QWidget(edit->parentWidget());
    box->setObjectName(label);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLabel(label, box));
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    if (trailing)
        row->addWidget(trailing);
    column->addLayout(row);
    edit->setAccessibleName(label);
    QLabel* error = errorLabel(box);
    column->addWidget(error);
    m_errors.insert(label, error);
    return box;
}

// Header fields are found through their labelled box, line fields by accessible name such as
// "Quantity 0". Remarks has no entry in m_labeled and is therefore answered last; an unknown label
// gives null.
QLineEdit* AddDoc::field(const QString& label) const
{
    if (label == QStringLiteral("Date"))
        return m_date->field();
    const QWidget* box = m_labeled.value(label);
    if (!box) {
        for (QLineEdit* edit : m_linesArea->findChildren<QLineEdit*>())
            if (edit->accessibleName() == label)
                return edit;
        return label == QStringLiteral("Remarks") ? m_remarks : nullptr;
    }
    return box->findChild<QLineEdit*>();
}

QString AddDoc::errorText(const QString& field) const
{
    if (field == QStringLiteral("Date"))
        return m_date->errorText();
    const QLabel* error = m_errors.value(field);
    // isHidden() asks whether the label itself was hidden, so the text is also found while the
    // page is not on screen.
    return error && !error->isHidden() ? error->text() : QString();
}

void AddDoc::setError(const QString& field, const QString& message)
{
    // A field without an error label is passed over silently; an empty message hides the label
    // again.
    if (QLabel* error = m_errors.value(field)) {
        error->setText(message);
        error->setVisible(!message.isEmpty());
    }
}

void AddDoc::arrange()
{
    // The form's left and right margins of 16 each are taken off: a page 832 wide leaves 800 for
    // the fields.
    const int formWidth = width() - 32;
    const bool wide = formWidth >= wideFrom;
    const bool bulk = m_controller->mode() == GenerateDocMode::bulk;
    // Only the layout items are deleted; the widgets stay children of the header and are placed
    // again below.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    const QStringList bulkFields{QStringLiteral("Select Supplier"), QStringLiteral("Doc Number"),
                                 QStringLiteral("Bill Number"), QStringLiteral("PO Number"),
                                 QStringLiteral("Vehicle Number")};
    // Taking a field out of the grid does not hide it, so outside bulk mode it would stay painted
    // at its old place.
    for (const QString& name : bulkFields)
        m_labeled.value(name)->setVisible(bulk);
    const auto at = [this](const QString& name, int row, int columnIndex, int span = 1) {
        m_grid->addWidget(m_labeled.value(name), row, columnIndex, 1, span, Qt::AlignTop);
    };
    // Three columns on a wide form, two on a narrow one, where the date and the supplier each take
    // a full row.
    if (wide) {
        at(QStringLiteral("Date"), 0, 0);
        if (bulk) {
            at(QStringLiteral("Select Supplier"), 0, 1);
            at(QStringLiteral("Doc Number"), 0, 2);
            at(QStringLiteral("Bill Number"), 1, 0);
            at(QStringLiteral("PO Number"), 1, 1);
            at(QStringLiteral("Vehicle Number"), 1, 2);
        }
    } else {
        at(QStringLiteral("Date"), 0, 0, 2);
        if (bulk) {
            at(QStringLiteral("Select Supplier"), 1, 0, 2);
            at(QStringLiteral("Doc Number"), 2, 0);
            at(QStringLiteral("Bill Number"), 2, 1);
            at(QStringLiteral("PO Number"), 3, 0);
            at(QStringLiteral("Vehicle Number"), 3, 1);
        }
    }
    // The cards are laid out for the width: a change across it lays them out again.
    const bool relayLines = m_wide.has_value() && *m_wide != wide;
    // Stored before the cards are rebuilt, because lineCard() reads it to choose between one row
    // and two.
    m_wide = wide;
    if (relayLines)
        showLines();
}

void AddDoc::showHeader()
{
    m_docNumber->setText(m_controller->docNumber);
    m_billNumber->setText(m_controller->billNumber);
    m_poNumber->setText(m_controller->poNumber);
    m_vehicleNumber->setText(m_controller->vehicleNumber);
    m_remarks->setText(m_controller->remarks);
    // Written only when it differs: setText() would throw the cursor to the end while a date is
    // being typed.
    if (m_date->field()->text() != m_controller->dateText)
        m_date->field()->setText(m_controller->dateText);
    showTime();
}

void AddDoc::showTime()
{
    m_time->setText(DateTimeText::clockTime(m_controller->date()));
}

void AddDoc::pickTime()
{
    // open() returns at once, so the choice arrives through the signals. The dialog is a child of
    // the page, which therefore outlives it, and it deletes itself on closing.
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Select time"));
    auto* layout = new QVBoxLayout(dialog);
    // It starts at the present time, whatever the document's time is.
    auto* time = new QTimeEdit(Clock::now().time(), dialog);
    time->setDisplayFormat(QStringLiteral("hh:mm AP"));
    layout->addWidget(time);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, time] {
        m_controller->setTime(time->time().hour(), time->time().minute());
        dialog->accept();
    });
    dialog->open();
}

// Rebuilds all cards from the controller's lines. The order matters: the focused stop is noted
// before the old cards go, their error labels are forgotten before new ones take the same keys,
// and the tab chain is tied while the new cards are added.
void AddDoc::showLines()
{
    QLayout* column = m_linesArea->layout();
    // The cards are made anew: the keyboard stays on the same stop of the same card.
    int focusedStop = -1;
    // The stops are counted across all cards, so the second stop of the second card keeps its
    // place in the count. The result stays -1 when the focus is elsewhere on the page.
    QList<QWidget*> stops = lineStops();
    if (QWidget* focus = window()->focusWidget())
        focusedStop = static_cast<int>(stops.indexOf(focus));
    // Takes every item out, including the trailing stretch, which has no widget and only needs its
    // item deleted.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the keyboard's way at once; gone once the current event is done.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These entries point to labels of the cards just given up. Header entries stay, and erase()
    // supplies the next position so that the loop survives the removal.
    for (auto it = m_errors.begin(); it != m_errors.end();) {
        if (it.key().startsWith(QStringLiteral("Quantity ")) || it.key().startsWith(QStringLiteral("Measure ")))
            it = m_errors.erase(it);
        else
            ++it;
    }
    if (m_controller->lines.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No products added yet"), m_linesArea);
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
        return;
    }
    // The chain starts at the product field, and each new stop is tied to the one before it; the
    // remarks field closes it after the loop.
    QWidget* previous = m_product;
    for (qsizetype index = 0; index < m_controller->lines.size(); ++index) {
        QWidget* card = lineCard(index);
        column->addWidget(card);
        // The keyboard goes through the cards in line order, then on to the remarks.
        for (QWidget* stop : card->findChildren<QWidget*>()) {
            // Only marked widgets that accept Tab join in, which leaves out the inner parts of
            // compound fields and the remove button.
            if (stop->focusPolicy() & Qt::TabFocus && stop->property("lineStop").toBool()) {
                QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
    }
    // Pushes the cards to the top; the "no products" label has returned earlier and stays centred
    // without it.
    static_cast<QVBoxLayout*>(column)->addStretch();
    QWidget::setTabOrder(previous, m_remarks);
    stops = lineStops();
    // After a removal there may be fewer stops than before, so the old position can lie beyond the
    // end.
    if (focusedStop >= 0 && focusedStop < stops.size()) {
        // Once the new cards are shown: a widget not yet shown takes no focus.
        QPointer<QWidget> stop = stops.at(focusedStop);
        QTimer::singleShot(0, stop, [stop] {
            if (stop)
                stop->setFocus(Qt::OtherFocusReason);
        });
    }
}

QList<QWidget*> AddDoc::lineStops() const
{
    // Reads the cards through the layout, not as children of the area, because discarded cards
    // remain children until they are deleted. Items without a widget, such as the stretch, are
    // skipped.
    QList<QWidget*> stops;
    const QLayout* column = m_linesArea->layout();
    for (int i = 0; i < column->count(); ++i)
        if (QWidget* card = column->itemAt(i)->widget())
            for (QWidget* stop : card->findChildren<QWidget*>())
                if (stop->property("lineStop").toBool())
                    stops.append(stop);
    return stops;
}

QWidget* AddDoc::lineCard(qsizetype index)
{
    // Valid only while the card is being built; the closures below keep the id or the position
    // instead, since the list can change under them.
    const DocProduct& line = m_controller->lines.at(index);
    const bool editable = !m_controller->isEdit();
    auto* card = new QFrame(m_linesArea);
    card->setObjectName(QStringLiteral("LineCard"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setMaximumWidth(window() && window()->width() > 600 ? 1501 : 1010);
    // One row on a wide form; on a narrower one the bill of material goes under the line's own
    // fields, which would otherwise be squeezed and pushed off the card's edge.
    auto* cardRows = new QVBoxLayout(card);
    cardRows->setContentsMargins(8, 4, 8, 4);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    cardRows->addLayout(row);
    // Counts as narrow until arrange() has measured the form.
    const bool oneRow = m_wide.value_or(false);
    // Marks a widget as a keyboard stop of the card; lineStops() and the tab chain look for this
    // property.
    const auto stop = [](QWidget* widget) {
        widget->setProperty("lineStop", true);
        return widget;
    };

    // Three lines of words close together: with the layout's spacing they would not fit the
    // card's 75 pixels and be cut at their foot.
    auto* facts = new QVBoxLayout;
    facts->setSpacing(0);
    facts->addWidget(new QLabel(QStringLiteral("Product Code: ") + line.productCode, card));
    auto* name = new QLabel(card);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setText(QStringLiteral("Product Name: ") + line.productName);
    name->setMaximumWidth(260);
    // Measured after the bold font is set, as bold letters are wider; with the normal font the cut
    // would come too late.
    name->setText(name->fontMetrics().elidedText(name->text(), Qt::ElideRight, 260));
    facts->addWidget(name);
    facts->addWidget(new QLabel(QStringLiteral("Qty Per Package: ") + line.pkgMultiplier, card));
    row->addLayout(facts);

    auto* batch = new QPushButton(line.batchNo.isEmpty() ? QStringLiteral("Create Batch No") : line.batchNo, card);
    batch->setObjectName(QStringLiteral("BatchButton"));
    // Inside a dialog, an auto-default button could be pressed by Enter in a neighbouring field.
    batch->setAutoDefault(false);
    batch->setEnabled(editable);
    stop(batch);
    // The batch dialog may stay open while lines are added or removed, so the line is remembered
    // by id and looked up again both at the click and when the answer comes.
    const QString lineId = line.id;
    const std::shared_ptr<AddDocController> controller = m_controller;
    QPointer<AddDoc> self = this;
    connect(batch, &QPushButton::clicked, this, [controller, lineId, self] {
        const auto found = std::find_if(controller->lines.cbegin(), controller->lines.cend(),
                                        [&](const DocProduct& l) { return l.id == lineId; });
        if (found == controller->lines.cend())
            return;
        (void)rx::runThenCallback(
            BatchMaker::getDialog(*found, self), rx::Owner(controller),
            [controller, lineId](std::optional<QList<batch_specification_info>> rows) {
                // Closed without "Okay": the line keeps its rows and number.
                if (!rows)
                    return;
                // A line removed in the meantime is not found, and the answer is then dropped.
                for (qsizetype i = 0; i < controller->lines.size(); ++i)
                    if (controller->lines[i].id == lineId)
                        controller->setBatchSpecifications(i, *rows);
            },
            rx::LogError{lcInventory, "batch maker:"});
    });
    row->addWidget(batch);

    // Counted from 0, so the first card's fields are "Quantity 0" and "Measure 0". The number
    // makes the error keys unique and has to agree with the one in the controller's problem names.
    const QString suffix = QStringLiteral(" %1").arg(index);
    auto* quantity = textField(card, true);
    quantity->setText(line.qty);
    quantity->setEnabled(editable);
    stop(quantity);
    enterMovesOn(quantity);
    quantity->setMinimumWidth(80);
    auto* quantityBox = labeledField(QStringLiteral("Quantity") + suffix, quantity);
    // The first label in the box is the caption, made before the error label. It loses the number,
    // which stays in the key and the accessible name.
    quantityBox->findChild<QLabel*>()->setText(QStringLiteral("Quantity"));
    quantityBox->setMaximumWidth(160);
    row->addWidget(quantityBox);

    auto* measure = textField(card, true);
    measure->setText(line.measure);
    measure->setEnabled(editable);
    stop(measure);
    connect(measure, &QLineEdit::textEdited, this,
            [controller, index](const QString& text) { controller->setMeasure(index, text); });
    enterMovesOn(measure);
    auto* unit = new QComboBox(card);
    unit->setObjectName(QStringLiteral("Unit"));
    const UnitConverter converter;
    // The stored unit is a position in this list, so the entries must keep the converter's order.
    for (const Unit& u : converter.getUnitsForCategory(line.baseUnit))
        unit->addItem(u.displayName);
    unit->setCurrentIndex(line.unit);
    unit->setEnabled(editable);
    enterAlwaysMovesOn(unit);
    stop(unit);
    // activated reports the user's choice only; setting the index above does not reach the
    // controller.
    connect(unit, &QComboBox::activated, this, [controller, index](int chosen) { controller->setUnit(index, chosen); });
    const QString category = categoryNames.value(line.baseUnit) + QStringLiteral(" per Unit");
    auto* measureBox = labeledField(QStringLiteral("Measure") + suffix, measure, unit);
    measureBox->findChild<QLabel*>()->setText(category);
    measure->setAccessibleName(QStringLiteral("Measure") + suffix);
    measureBox->setMaximumWidth(300);
    row->addWidget(measureBox);

    // Pairs each material's text with its batch cell, in the order of the bill. The pointers turn
    // null if a card is deleted while a closure still holds the list.
    QList<QPair<QPointer<QLabel>, QPointer<BomBatchSelect>>> needs;
    // Materials are chosen here only for internal documents, and only while picking them now is
    // switched on.
    if (m_controller->docType() == DocTypes::internal && m_controller->pickBoMNow()
        && !line.billOfMaterials.isEmpty()) {
        auto* bom = new QVBoxLayout;
        auto* heading = new QLabel(QStringLiteral("Bill of Material"), card);
        heading->setFont(bold);
        bom->addWidget(heading);
        for (qsizetype b = 0; b < line.billOfMaterials.size(); ++b) {
            const BillOfMaterialItemForUI& item = line.billOfMaterials.at(b);
            const QString unitName = converter.getUnitName(item.category, item.unit);
            auto* entry = new QHBoxLayout;
            auto* texts = new QVBoxLayout;
            texts->addWidget(new QLabel(item.name, card));
            QFont small = bold;
            small.setPixelSize(11);
            auto* per = new QLabel(DoubleExtension::toShortestString(item.qty) + QLatin1Char(' ') + unitName, card);
            per->setFont(small);
            texts->addWidget(per);
            auto* need = new QLabel(card);
            need->setObjectName(QStringLiteral("ReqQty"));
            need->setFont(small);
            texts->addWidget(need);
            entry->addLayout(texts);
            // A count of 4 with 0.5 per piece needs 2 in the material's own unit. The cell gets
            // that amount in the default unit, whereas the text above it keeps the material's
            // unit.
            const double required = converter.convertToDefaultUnit(item.category, item.unit, line.count * item.qty);
            auto* cell = new BomBatchSelect(
                item.availableBatches,
                [controller, lineId, b](const QList<BomBatchItem>& chosen) {
                    // The line is found by id, the material by its position in the bill.
                    for (qsizetype i = 0; i < controller->lines.size(); ++i)
                        if (controller->lines[i].id == lineId)
                            controller->setBillOfMaterialSelection(i, b, chosen);
                },
                item.selectedBatches, m_controller->date(), required, card);
            // A later change of the document's date reaches the cell: it decides which batches
            // are old enough to feed the production.
            m_controller->date.listen(cell, [cell, controller] { cell->setDocumentDate(controller->date()); });
            stop(cell);
            entry->addWidget(cell);
            bom->addLayout(entry);
            needs.append({need, cell});
        }
        if (oneRow)
            row->addLayout(bom);
        else
            cardRows->addLayout(bom);
    } else {
        // At most 75 high; a card with material lines grows with them so that every line's batch
        // cell stays in view.
        card->setMaximumHeight(75);
    }
    // Updates the needed amounts in place. Rebuilding the card on each keystroke would replace the
    // quantity field in which the user is typing.
    const auto showNeeds = [controller, lineId, needs] {
        const UnitConverter units;
        for (const DocProduct& l : controller->lines) {
            if (l.id != lineId)
                continue;
            // Bounded by both lists, since the bill may have changed length since the card was
            // made.
            for (qsizetype b = 0; b < needs.size() && b < l.billOfMaterials.size(); ++b) {
                const BillOfMaterialItemForUI& item = l.billOfMaterials.at(b);
                if (needs[b].first)
                    needs[b].first->setText(QStringLiteral("Req Qty: ")
                                            + DoubleExtension::toShortestString(l.count * item.qty) + QLatin1Char(' ')
                                            + units.getUnitName(item.category, item.unit));
                if (needs[b].second)
                    needs[b].second->setRequired(
                        units.convertToDefaultUnit(item.category, item.unit, l.count * item.qty));
            }
        }
    };
    // The controller takes the quantity first, because showNeeds() works from the count stored in
    // the line.
    connect(quantity, &QLineEdit::textEdited, this, [controller, index, showNeeds](const QString& text) {
        controller->setQuantity(index, text);
        showNeeds();
    });
    // The amount labels were created empty and get their first text here.
    showNeeds();

    row->addStretch();
    auto* remove = new QToolButton(card);
    remove->setObjectName(QStringLiteral("deleteRow"));
    remove->setText(QStringLiteral("✕"));
    remove->setToolTip(QStringLiteral("Remove"));
    // Reached by mouse only, so Tab and Enter cannot lead to a removal by accident.
    remove->setFocusPolicy(Qt::ClickFocus);
    connect(remove, &QToolButton::clicked, this, [controller, lineId] {
        for (qsizetype i = 0; i < controller->lines.size(); ++i)
            if (controller->lines[i].id == lineId)
                controller->removeLine(i);
    });
    row->addWidget(remove);
    return card;
}

void AddDoc::submit()
{
    // Messages of the last attempt go first; otherwise a corrected field would keep its old error.
    for (auto it = m_errors.begin(); it != m_errors.end(); ++it)
        setError(it.key(), {});
    // The picker checks the date and shows its own message, which is why the controller's "date"
    // problem is skipped in the loop.
    bool passes = !m_date->validate().has_value();
    // Runs through all problems without stopping at the first, so the user sees every field to
    // correct at once.
    for (const AddDocController::FieldProblem& problem : m_controller->validate()) {
        if (problem.field == QStringLiteral("date"))
            continue;
        setError(fieldOf(problem.field), problem.message);
        passes = false;
    }
    if (!passes)
        return;
    (void)rx::runThenCallback(
        m_controller->onSubmit(), rx::Owner(m_controller), [] {}, rx::LogError{lcInventory, "submit document:"});
}

void AddDoc::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The width is known only from the first show on, so the arrangement made in the constructor
    // is checked again.
    arrange();
    if (m_loaded)
        return;
    // A page can be shown many times, and a second load would overwrite what the user has typed.
    m_loaded = true;
    QPointer<AddDoc> self = this;
    // Deferred until the show is complete, so that the focus really lands in the date field.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_date->field()->setFocus(Qt::OtherFocusReason);
    });
    (void)rx::runThenCallback(
        m_controller->load(), rx::Owner(m_controller), [] {}, rx::LogError{lcInventory, "add document load:"});
}

void AddDoc::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Runs on each resize, but the cards are rebuilt only when the width crosses the wide limit.
    arrange();
}
