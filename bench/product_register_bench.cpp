// The product register on a company-sized file: 2,000 products (1,000 of each type), 20,000
// batches and 400,000 status rows. Times the register page from its construction to its first
// painted table and a search typed into it to its painted result, beside the same product rows
// read through the data layer alone; the ratios are what the screen adds.
#include "app/database/models/product_db.h"
#include "app/modules/products/controllers/view_product_controller.h"
#include "app/modules/products/views/view_products.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/signed_in_user.h"
#include "platform/state/registry.h"
#include "platform/widgets/row_table_view.h"
#include "bench_timing.h"
#include "platform/core/local_zone.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace BenchTiming;

// With p % 2 as the type, 2,000 products give 1,000 of each, which is the row count the printed
// step name states as fixed text.
constexpr int productCount = 2'000;
constexpr int batchesPerProduct = 10;
constexpr int rowsPerBatch = 20;
// The printed heading says "median of 5" as fixed text, so a change here has to be made there too.
constexpr int rounds = 5;
const QDateTime yearStart(QDate(2024, 1, 1), QTime(0, 0));

// Builds a 15-character id: the kind letter, then the number padded with zeros to 14 digits, so
// id('p', 7) is p00000000000007. The letter keeps the ids of products, documents, batches and
// status rows apart even when their numbers are equal.
QString id(char kind, int n)
{
    return QLatin1Char(kind) + QStringLiteral("%1").arg(n, 14, 10, QLatin1Char('0'));
}

void seed(EncryptedStore& store)
{
    store.run([](sql::Connection& c) {
        // One transaction holds all 442,000 inserts; a commit for each insert would make the
        // seeding far slower. Inside it a document goes in before the batch that names it, and the
        // batch before its status rows.
        c.transaction([&] {
            for (int p = 0; p < productCount; ++p) {
                c.insert(product_info{id('p', p), QStringLiteral("Product %1").arg(p),
                                      QStringLiteral("C_%1").arg(p, 5, 10, QLatin1Char('0')),
                                      QStringLiteral("Described part %1").arg(p), true, p % 2, 1, 4, 0,
                                      yearStart.addSecs(p), std::nullopt, std::nullopt});
                for (int b = 0; b < batchesPerProduct; ++b) {
                    // Numbers the batches across all products, so product 3's batch 4 is n = 34.
                    // The status rows go on the same way: row 5 of that batch is 34 * 20 + 5 =
                    // 685.
                    const int n = p * batchesPerProduct + b;
                    c.insert(inventory_doc_info{id('d', n), yearStart, 0, QStringLiteral("DC"), std::nullopt,
                                                std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
                    c.insert(inventory_info{id('b', n), QStringLiteral("B-%1").arg(n), 0, id('p', p), id('d', n)});
                    for (int r = 0; r < rowsPerBatch; ++r) {
                        const QString row = id('s', n * rowsPerBatch + r);
                        // The row's own id is passed again as the last value, its parent status
                        // id, so each seeded row is its own parent.
                        c.insert(inventory_status_info{row, QStringLiteral("[3,4,4]"), 0,
                                                       QStringLiteral("[1.5,2.0,2.5]"), 0.0, QString(),
                                                       yearStart.addDays(r), 0, id('b', n), row});
                    }
                }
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
    EncryptedStore store;
    const SignedInUser owner(0, QJsonObject{}); // the page's frame shows the signed-in user's entries
    QElapsedTimer timer;
    timer.start();
    seed(store);
    std::printf("seeded %d products, %d batches, %d status rows in %.1f s\n", productCount,
                productCount * batchesPerProduct, productCount * batchesPerProduct * rowsPerBatch,
                timer.nsecsElapsed() / 1e9);

    // Each list takes one value per round, in seconds.
    std::vector<double> layer, firstPaint, search, layerSearch;
    for (int round = 0; round < rounds; ++round) {
        timer.start();
        const QList<product_info> rows = await(ProductDB::instance().getProductByType(ProductType::sales));
        layer.push_back(timer.nsecsElapsed() / 1e9);
        timer.start();
        const QList<product_info> found = ViewProductController::filtered(rows, QStringLiteral("part 1234"));
        // The layer's search is charged with this round's full read as well as the filter, because
        // layer.back() is the read just timed. A read of 40 ms and a filter of 2 ms count as 42
        // ms.
        layerSearch.push_back(timer.nsecsElapsed() / 1e9 + layer.back());

        timer.start();
        auto* page = new ViewProducts();
        page->resize(1366, 900);
        page->show();
        // The row count is compared with the layer's own read, so the wait ends on a filled table
        // and not merely on a finished load.
        spinUntil([&] { return !page->controller()->isLoading() && page->table()->rowCount() == rows.size(); },
                  "the product register's table");
        // repaint() paints before it returns, whereas update() would only queue the painting and
        // leave it outside the measured time.
        page->table()->viewport()->repaint();
        firstPaint.push_back(timer.nsecsElapsed() / 1e9);

        timer.start();
        QTest::keyClicks(page->searchField(), QStringLiteral("part 1234"));
        // The search text has to narrow the list: if it matched all the rows, this count would
        // already be right before the search had run.
        spinUntil([&] { return page->table()->rowCount() == found.size(); }, "the products the search finds");
        page->table()->viewport()->repaint();
        search.push_back(timer.nsecsElapsed() / 1e9);

        // Teardown happens between the timings. The page goes before the registry is reset, and
        // the pending events are then run so that they are not charged to the next round, which
        // builds its page anew.
        delete page;
        rx::Registry::instance().reset();
        QApplication::processEvents();
    }

    const double layerMs = median(layer) * 1e3;
    std::printf("\n%-44s %10s %10s %8s\n", "step (median of 5)", "screen ms", "layer ms", "ratio");
    // Both figures are in milliseconds here, so a paint of 120 ms over a read of 40 ms prints
    // 3.00. The search line below divides seconds by seconds, which gives the same kind of ratio.
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "register to first painted table (1,000 rows)", median(firstPaint) * 1e3,
                layerMs, median(firstPaint) * 1e3 / layerMs);
    std::printf("%-44s %10.1f %10.1f %8.2f\n", "search typed to painted result", median(search) * 1e3,
                median(layerSearch) * 1e3, median(search) / median(layerSearch));
    return 0;
}
