// The batch history of the largest batch allowed, 50,000 pieces, each moved once after it was
// made: from the search typed to the dialog showing the batch's card and its first pieces
// painted, and a scroll to the last piece. A 10 ms timer ticks on the window's thread all along;
// the longest gap between two ticks is how long the window could not answer. Beside it, the same
// history read through the data layer alone. Goals: the longest gap under 100 ms, the process's
// peak memory under 300 MB.
#include "app/database/models/inventory_db.h"
#include "app/modules/inventory/views/batch_history.h"
#include "app/modules/inventory/views/piece_timelines.h"
#include "app/widgets/hk_dialog.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/signed_in_user.h"
#include "platform/core/local_zone.h"
#include "bench_timing.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>

#include <cstdio>

namespace {

using namespace BenchTiming;

constexpr double gapGoalMs = 100;
constexpr double peakGoalMb = 300;
int pieceCount = 50'000;
const QDateTime made(QDate(2024, 3, 1), QTime(9, 0));

void seed(EncryptedStore& store)
{
    store.run([](sql::Connection& c) {
        c.transaction([&] {
            c.insert(product_info{QStringLiteral("p00000000000001"), QStringLiteral("Frame"), QStringLiteral("FR-1"),
                                  std::nullopt, true, 0, 1, 4, 0, made, std::nullopt, std::nullopt});
            c.insert(inventory_doc_info{QStringLiteral("d00000000000001"), made, 2, QStringLiteral("DC-1"),
                                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
            c.insert(inventory_info{QStringLiteral("b00000000000001"), QStringLiteral("BIG"), 0,
                                    QStringLiteral("p00000000000001"), QStringLiteral("d00000000000001")});
            const auto list = [](const QString& first, const QString& rest) {
                QString text = QLatin1Char('[') + first;
                for (int i = 1; i < pieceCount; ++i)
                    text += QLatin1Char(',') + rest;
                return text + QLatin1Char(']');
            };
            const QString amounts = list(QStringLiteral("1.0"), QStringLiteral("1.0"));
            // Made at the sale stock, then every piece moved to dispatch in one row.
            c.insert(inventory_status_info{QStringLiteral("s00000000000001"), list(QStringLiteral("4"), QStringLiteral("4")),
                                           0, amounts, 0.0, QStringLiteral("made"), made, 0,
                                           QStringLiteral("b00000000000001"), QStringLiteral("s00000000000001")});
            c.insert(inventory_status_info{QStringLiteral("s00000000000002"),
                                           list(QStringLiteral("19"), QStringLiteral("19")), 0, amounts, 0.0,
                                           QStringLiteral("moved"), made.addDays(3), 0,
                                           QStringLiteral("b00000000000001"), QStringLiteral("s00000000000001")});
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
    if (argc > 1)
        pieceCount = QString::fromLocal8Bit(argv[1]).toInt();
    EncryptedStore store;
    const SignedInUser owner(0, QJsonObject{});
    QElapsedTimer timer;
    timer.start();
    seed(store);
    std::printf("seeded one batch of %d pieces in %.1f s\n", pieceCount, timer.nsecsElapsed() / 1e9);

    timer.start();
    const std::optional<InventoryWithListStatus> read =
        blockingWait(InventoryDB::instance().getBatchStatusHistory(QStringLiteral("BIG")));
    const double layerMs = timer.nsecsElapsed() / 1e6;
    if (!read || read->stageTimeline.size() != pieceCount) {
        std::printf("the data layer did not give the batch's %d pieces\n", pieceCount);
        return 1;
    }

    QWidget window;
    window.resize(1366, 768);
    window.show();
    QApplication::setActiveWindow(&window);
    double shownMs = 0;
    double gapMs = 0;
    int shownPieces = 0;
    {
        const TickWatch watch;
        timer.start();
        BatchHistory* history = BatchHistory::getDialog(QStringLiteral("BIG"));
        spinUntil([&] { return history->history().has_value() && history->piecesView()->isVisible(); },
                  "the batch history and its pieces");
        history->dialog()->repaint();
        shownMs = timer.nsecsElapsed() / 1e6;
        shownPieces = history->pieces().rowCount();
        // To the last piece and back, painted each time.
        QScrollBar* down = history->piecesView()->verticalScrollBar();
        down->setValue(down->maximum());
        history->dialog()->repaint();
        down->setValue(0);
        history->dialog()->repaint();
        QCoreApplication::processEvents();
        gapMs = watch.longestGapMs();
        history->dialog()->close();
        QCoreApplication::processEvents();
    }
    if (shownPieces != pieceCount) {
        std::printf("the dialog shows %d pieces, not %d\n", shownPieces, pieceCount);
        return 1;
    }

    std::printf("\n%-44s %10s %10s %8s\n", "step", "screen ms", "layer ms", "ratio");
    std::printf("%-44s %10.1f %10.1f %8.2f\n", qPrintable(QStringLiteral("search to painted history (%L1 pieces)").arg(pieceCount)),
                shownMs, layerMs, shownMs / layerMs);
    std::printf("%-44s %10.1f %21s   goal: under %.0f ms\n", "longest gap of the window's thread", gapMs, "",
                gapGoalMs);
    std::printf("%-44s %10.1f %21s   goal: under %.0f MB\n", "peak memory of the process (MB)", peakMemoryMb(), "",
                peakGoalMb);
    return 0;
}
