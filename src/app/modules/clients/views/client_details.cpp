/*
 * Shows one client's contact data and documents in a dialog. getDialog() has readClient() fetch
 * both and calls show() only when the client was found, so the widgets are built from values
 * already in memory and do not follow later changes. The dialog deletes itself on closing, so a
 * caller that keeps the returned pointer must guard it.
 */
#include "client_details.h"

#include "app/database/models/client_db.h"
#include "app/database/models/inventory_doc_db.h"
#include "app/domain/doc_type_text.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
#include "platform/state/one_opening.h"
#include "platform/widgets/asker.h"
#include "platform/widgets/row_table_model.h"
#include "platform/widgets/row_table_view.h"

#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a frame with one bold line per fact. It has no parent yet; the layout that show() adds it
// to provides one.
QWidget* contactCard(const client_info& client)
{
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("clientCard"));
    card->setFrameShape(QFrame::StyledPanel);
    // At least 300 wide; as high as its lines need (a least height of its own would let the
    // dialog squeeze them and cut their words).
    card->setMinimumWidth(300);
    auto* lines = new QVBoxLayout(card);
    // A missing value leaves just the caption, as in "Phone: ".
    const auto value = [](const std::optional<QString>& text) { return text.value_or(QString()); };
    const QStringList texts{QStringLiteral("Name: ") + client.name,
                            QStringLiteral("Phone: ") + value(client.phone),
                            QStringLiteral("Email: ") + value(client.email),
                            QStringLiteral("City: ") + value(client.city),
                            QStringLiteral("GSTIN: ") + value(client.gstin),
                            QStringLiteral("Address: ") + value(client.addr1) + QStringLiteral("  ")
                                + value(client.addr2)};
    for (const QString& text : texts) {
        auto* line = new QLabel(text, card);
        QFont bold = line->font();
        bold.setBold(true);
        line->setFont(bold);
        // Lets the user select the text with the mouse, for example to copy a phone number.
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(line);
    }
    return card;
}

// Puts the documents into a row model and shows it in a table. Both get `parent` as their owner,
// so they live as long as the box around them. The function after the column list gives each row
// its key, the document's id.
QWidget* documentsTable(const QList<inventory_doc_info>& documents, QWidget* parent)
{
    using Column = nav::TableColumn<inventory_doc_info>;
    // A fixed locale keeps the month names English whatever the system language is: the third
    // month reads "Mar".
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto orEmpty = [](const std::optional<QString>& text) { return text.value_or(QString()); };
    // The cell functions are called after this function has returned, so they hold copies of
    // `english` and `orEmpty`, not references.
    auto* model = new nav::RowTableModel<inventory_doc_info>(
        {Column{QStringLiteral("Date"),
                [english](const inventory_doc_info& d) {
                    return english.toString(d.inventoryDate, QStringLiteral("dd-MMM-yyyy"));
                }},
         Column{QStringLiteral("Type"), [](const inventory_doc_info& d) { return docTypeDisplayName(d.type); }},
         Column{QStringLiteral("DC No"), [](const inventory_doc_info& d) { return d.dcNo; }},
         Column{QStringLiteral("PO No"), [orEmpty](const inventory_doc_info& d) { return orEmpty(d.poNo); }},
         Column{QStringLiteral("Invoice No"), [orEmpty](const inventory_doc_info& d) { return orEmpty(d.invoiceNo); }}},
        [](const inventory_doc_info& d) { return d.id; }, parent);
    model->setRows(documents);
    auto* table = new nav::RowTableView(parent);
    table->setObjectName(QStringLiteral("clientDocuments"));
    table->setRowModel(model);
    table->setMinimumWidth(600);
    // The five columns share the width equally, which at the least width of 600 is about 120 for
    // each.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    QFont bold = table->horizontalHeader()->font();
    bold.setBold(true);
    table->horizontalHeader()->setFont(bold);
    return table;
}

} // namespace

namespace ClientDetails {

namespace {

// Carries both reads as one value. Wrapped in an optional, none means that the client is gone,
// while an empty list means a client without documents.
struct ClientWithDocuments {
    client_info client;
    QList<inventory_doc_info> documents;
};

QCoro::Task<std::optional<ClientWithDocuments>> readClient(QString clientId)
{
    const std::optional<client_info> client = co_await ClientDB::instance().getClientById(clientId);
    // A missing client ends the read here, before its documents are asked for.
    if (!client)
        co_return std::nullopt;
    QList<inventory_doc_info> documents = co_await InventroyDocDB::instance().getInventoryDocsByClientId(clientId);
    co_return ClientWithDocuments{*client, std::move(documents)};
}

// Declared ahead because getDialog() calls it before its definition. The unnamed namespace further
// down is the same one as here, so both name one function.
HkDialog* show(const client_info& client, const QList<inventory_doc_info>& documents);

} // namespace

QCoro::Task<HkDialog*> getDialog(QString clientId)
{
    // One opening at a time, and none over a page the user has left.
    static rx::OneOpening opening;
    // The work is split in two: the first function reads, the second builds the dialog from the
    // result. A null from the second means that nothing was opened.
    QCoro::Task<HkDialog*> opened = opening.openShown<HkDialog>(
        nav::askingScreen(), [clientId] { return readClient(clientId); },
        [](std::optional<ClientWithDocuments> read) { return read ? show(read->client, read->documents) : nullptr; });
    co_return co_await std::move(opened);
}

namespace {

HkDialog* show(const client_info& client, const QList<inventory_doc_info>& documents)
{
    QWidget* window = QApplication::activeWindow();
    // The dialog takes 0.7 of the active window in both directions, and int() cuts off the
    // fraction. With no active window the stand-by size applies, whose width of 1000 gives 700.
    const QSize area = window ? window->size() : QSize(1000, 700);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    // The alignment keeps the card at its own width; without it the layout would stretch it across
    // the dialog.
    column->addWidget(contactCard(client), 0, Qt::AlignLeft);
    auto* box = new QWidget(body);
    // The height is the same for the table and for the "none" text, so a long list of documents
    // does not make the dialog grow.
    box->setFixedHeight(300);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    if (documents.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No client document available"), box);
        none->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(none);
    } else {
        boxLayout->addWidget(documentsTable(documents, box));
    }
    column->addWidget(box);

    auto* close = GetViews::dialogButton(QStringLiteral("Close"), false);
    auto* dialog = new HkDialog(QStringLiteral("Client Documents"), body, {close}, int(area.width() * 0.7),
                                int(area.height() * 0.7), window);
    // open() below returns at once and the dialog lives on after this function, so it has to free
    // itself when it is closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->resize(int(area.width() * 0.7), int(area.height() * 0.7));
    dialog->open();
    return dialog;
}

} // namespace

} // namespace ClientDetails
