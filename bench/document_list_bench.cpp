// The document list on a company-sized file: 5,000 documents (4,000 inward and production
// documents of five batches each, 1,000 dispatches naming three batches each), 20,000 batches
// and 400,000 status rows; `document_list_bench 50000` runs ten times as many documents and
// batches over as many status rows. Times the page from its construction to its first painted
// page and a search typed into it to its painted result, beside the same document rows read
// through the data layer alone; the ratios are what the assembly and the screen add. The first
// page has a goal of its own: under 100 ms at either size, since it shows only 20 documents.
#include "app/database/models/inventory_db.h"
#include "app/modules/inventory/bindings/inventory_binding.h"
#include "app/modules/inventory/controllers/view_inventory_controller.h"
#include "app/modules/inventory/views/inventory_view.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/signed_in_user.h"
#include "platform/core/local_zone.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"
#include "bench_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace BenchTiming;

constexpr int productCount = 500;
constexpr double firstPageGoalMs = 100;
int batchDocuments = 4'000;
int dispatches = 1'000;
constexpr int batchesPerDocument = 5;
// 400,000 status rows in all: twenty a batch at 5,000 documents, two at 50,000.
int rowsPerBatch = 20;
constexpr int rounds = 5;
const QDateTime yearStart(QDate(2024, 1, 1), QTime(0, 0));
// Every date a document can carry, as the list asks.
const QDateTime firstDate(QDate(1990, 1, 1), QTime(0, 0));
const QDateTime lastDate(QDate(2050, 1, 1), QTime(0, 0));
const QString searched = QStringLiteral("b-0012345");

QString id(char kind, int n)
{
    return QLatin1Char(kind) + QStringLiteral("%1").arg(n, 14, 10, QLatin1Char('0'));
}

QString batchNo(int n)
{
    return QStringLiteral("B-%1").arg(n, 7, 10, QLatin1Char('0'));
}

void seed(EncryptedStore& store)
{
    store.run([](sql::Connection& c) {
        c.transaction([&] {
            for (int p = 0; p < productCount; ++p) {
                c.insert(product_info{id('p', p), QStringLiteral("Product %1").arg(p),
                                      QStringLiteral("C_%1").arg(p, 5, 10, QLatin1Char('0')), std::nullopt, true, p % 2,
                                      1, 4, 0, yearStart, std::nullopt, std::nullopt});
            }
            for (int k = 0; k < 50; ++k) {
                client_info client;
                client.id = id('c', k);
                client.name = QStringLiteral("Client %1").arg(k);
                client.type = k % 2;
                c.insert(client);
            }
            for (int d = 0; d < batchDocuments; ++d) {
                const QDateTime date = yearStart.addSecs(qint64(d) * 7'000);
                c.insert(inventory_doc_info{id('d', d), date, d % 2 == 0 ? 0 : 2,
                                            QStringLiteral("DC-%1").arg(d, 5, 10, QLatin1Char('0')),
                                            QStringLiteral("INV-%1").arg(d), std::nullopt, std::nullopt, std::nullopt,
                                            d % 7 == 0 ? 1 : 0, id('c', d % 50)});
                for (int b = 0; b < batchesPerDocument; ++b) {
                    const int n = d * batchesPerDocument + b;
                    c.insert(inventory_info{id('b', n), batchNo(n), 0, id('p', n % productCount), id('d', d)});
                    for (int r = 0; r < rowsPerBatch; ++r) {
                        const QString row = id('s', n * rowsPerBatch + r);
                        c.insert(inventory_status_info{row, QStringLiteral("[4,4,4,6,10]"), 0,
                                                       QStringLiteral("[1.5,2.0,2.5,3.0,0.75]"), 0.0,
                                                       QStringLiteral("note"), date.addDays(r), 0, id('b', n), row});
                    }
                }
            }
            for (int d = 0; d < dispatches; ++d) {
                QStringList entries;
                for (int k = 0; k < 3; ++k) {
                    const int n = (d * 3 + k) * 6 % (batchDocuments * batchesPerDocument);
                    entries << QStringLiteral(R"("%1":{"%2":{"batch_seq":[5]}})")
                                   .arg(id('b', n), id('s', n * rowsPerBatch + rowsPerBatch / 2));
                }
                c.insert(inventory_doc_info{id('o', d), yearStart.addDays(200).addSecs(d * 600), 1,
                                            QStringLiteral("OUT-%1").arg(d, 5, 10, QLatin1Char('0')), std::nullopt,
                                            QStringLiteral("PO-%1").arg(d),
                                            QLatin1Char('{') + entries.join(QLatin1Char(',')) + QLatin1Char('}'),
                                            std::nullopt, 0, id('c', d % 50)});
            }
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    LocalZone::readOnce(); // as the application starts
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarnBench"));
    if (argc > 1) {
        const int documents = QString::fromLocal8Bit(argv[1]).toInt();
        batchDocuments = documents / 5 * 4;
        dispatches = documents - batchDocuments;
        rowsPerBatch = std::max(1, 400'000 / (batchDocuments * batchesPerDocument));
    }
    EncryptedStore store;
    const SignedInUser owner(0, QJsonObject{});
    QElapsedTimer timer;
    timer.start();
    seed(store);
    std::printf("seeded %d documents, %d batches, %d status rows in %.1f s\n", batchDocuments + dispatches,
                batchDocuments * batchesPerDocument, batchDocuments * batchesPerDocument * rowsPerBatch,
                timer.nsecsElapsed() / 1e9);

    std::vector<double> layer, firstPaint, layerSearch, search;
    qsizetype listed = 0, found = 0, matching = 0;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        const QList<ReportResult> rows = blockingWait(InventoryDB::instance().getReportData(firstDate, lastDate, -1));
        layer.push_back(timer.nsecsElapsed() / 1e9);
        // The reference of a search: the raw rows read, then the ones naming the batch kept.
        matching = 0;
        for (const ReportResult& row : rows)
            matching += row.inventory && row.inventory->batchNo.toLower().contains(searched) ? 1 : 0;
        layerSearch.push_back(timer.nsecsElapsed() / 1e9);

        InventoryBinding::dependencies();
        timer.start();
        auto* page = new InventoryView();
        page->resize(1366, 900);
        page->show();
        spinUntil(
            [&] {
                return !page->controller()->isLoading()
                    && page->table()->rowCount() == ViewInventoryController::rowsPerPage;
            },
            "the document list's first page");
        page->table()->viewport()->repaint();
        firstPaint.push_back(timer.nsecsElapsed() / 1e9);
        listed = page->controller()->matchingCount();

        // The documents naming the batch, as the reference counted them, over every page.
        const qsizetype expected = std::min<qsizetype>(matching, ViewInventoryController::rowsPerPage);
        timer.start();
        QTest::keyClicks(page->searchField(), searched);
        spinUntil(
            [&] { return page->controller()->matchingCount() == matching && page->table()->rowCount() == expected; },
            "the documents the search finds");
        page->table()->viewport()->repaint();
        search.push_back(timer.nsecsElapsed() / 1e9);
        found = page->table()->rowCount();

        delete page;
        rx::Registry::instance().reset();
        QApplication::processEvents();
    }

    std::printf("listed %lld documents; the search for \"%s\" shows %lld\n", static_cast<long long>(listed),
                qPrintable(searched), static_cast<long long>(found));
    const QString firstStep = QStringLiteral("list to first painted page (20 of %L1)").arg(listed);
    std::printf("\n%-44s %10s %10s %8s\n", "step (median of 5)", "screen ms", "layer ms", "ratio");
    std::printf("%-44s %10.1f %10.1f %8.2f   goal: screen under %.0f ms\n", qPrintable(firstStep),
                median(firstPaint) * 1e3, median(layer) * 1e3, median(firstPaint) / median(layer), firstPageGoalMs);
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "search typed to painted result", median(search) * 1e3,
                median(layerSearch) * 1e3, median(search) / median(layerSearch));
    return 0;
}
