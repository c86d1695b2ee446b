#include "client_details.h"

#include "app/database/models/client_db.h"
#include "app/database/models/inventory_doc_db.h"
#include "app/domain/doc_type_text.h"
#include "app/widgets/get_views.h"
#include "app/widgets/hk_dialog.h"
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

QWidget* contactCard(const client_info& client)
{
    auto* card = new QFrame();
    card->setObjectName(QStringLiteral("clientCard"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setMinimumSize(300, 100);
    auto* lines = new QVBoxLayout(card);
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
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        lines->addWidget(line);
    }
    return card;
}

QWidget* documentsTable(const QList<inventory_doc_info>& documents, QWidget* parent)
{
    using Column = nav::TableColumn<inventory_doc_info>;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const auto orEmpty = [](const std::optional<QString>& text) { return text.value_or(QString()); };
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
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    QFont bold = table->horizontalHeader()->font();
    bold.setBold(true);
    table->horizontalHeader()->setFont(bold);
    return table;
}

} // namespace

namespace ClientDetails {

QCoro::Task<HkDialog*> getDialog(QString clientId)
{
    const std::optional<client_info> client = co_await ClientDB::instance().getClientById(clientId);
    if (!client)
        co_return nullptr;
    const QList<inventory_doc_info> documents =
        co_await InventroyDocDB::instance().getInventoryDocsByClientId(clientId);

    QWidget* window = QApplication::activeWindow();
    const QSize area = window ? window->size() : QSize(1000, 700);
    auto* body = new QWidget();
    auto* column = new QVBoxLayout(body);
    column->addWidget(contactCard(*client), 0, Qt::AlignLeft);
    auto* box = new QWidget(body);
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
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->resize(int(area.width() * 0.7), int(area.height() * 0.7));
    dialog->open();
    co_return dialog;
}

} // namespace ClientDetails
