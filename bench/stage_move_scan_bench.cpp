// 1,000 piece codes scanned one by one into one dispatch, then saved, through the stage-move
// controller as its screen drives it, on a company-sized file (400,000 status rows besides the
// dispatched batches). A scanner types a code and commits it; the next comes once the list has
// answered. The mean time per code of the first and of the last hundred codes shows whether a
// code costs more the longer the list already is.
#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/modules/inventory/controllers/inventory_states_controller.h"
#include "app/domain/inventory_records/piece_code.h"
#include "app/domain/unit_of_measures.h"
#include "fixtures/encrypted_store.h"
#include "fixtures/signed_in_user.h"
#include "platform/navigation/navigator.h"
#include "stock_history_seed.h"
#include "bench_timing.h"
#include "platform/core/local_zone.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <numeric>
#include <vector>

namespace {

using namespace BenchTiming;

constexpr int batches = 10;
constexpr int piecesPerBatch = 100;
constexpr int codes = batches * piecesPerBatch;
const QDateTime madeOn(QDate(2024, 6, 1), QTime(9, 0));

// Says yes to every question and keeps the messages.
class YesPrompts : public nav::UserPrompts {
public:
    // The object registers itself with the navigator as a bare pointer and takes itself out when
    // destroyed, so it must live as long as anything may still prompt. In main it is declared
    // before the controller and is therefore destroyed after it.
    YesPrompts() { nav::Navigator::instance().setPrompts(this); }
    ~YesPrompts() override { nav::Navigator::instance().setPrompts(nullptr); }
    void showMessage(const QString& message) override { messages << message; }
    // Answers inside the call itself, so the code that asked goes on at once, without a turn of
    // the event loop.
    void confirm(const QString&, const QString&, std::function<void(bool)> onAnswer) override { onAnswer(true); }
    QStringList messages;
};

// Ten batches of a sale product, every piece in finished goods.
void seedDispatchable(sql::Connection& c)
{
    c.transaction([&] {
        c.insert(product_info{QStringLiteral("frame0000000001"), QStringLiteral("Frame"), QStringLiteral("S_FRAME"),
                              std::nullopt, true, enumIndex(ProductType::sales), 1,
                              enumIndex(UnitCategory::individualUnits), 0, madeOn, std::nullopt, std::nullopt});
        // Both lists hold one entry per piece, 100 each, so a single status row describes a whole
        // batch. They are built once because the ten batches are alike.
        QStringList stages, measures;
        for (int p = 0; p < piecesPerBatch; ++p) {
            stages << QString::number(enumIndex(Stages::saleFG));
            measures << QStringLiteral("1.0");
        }
        for (int b = 0; b < batches; ++b) {
            // The bare number makes the batch number, F-3 for b = 3, which the scanning loop in
            // main builds again for its piece codes. The ids pad it to seven digits instead, as in
            // framebat0000003, which keeps them at 15 characters.
            const QString n = QString::number(b);
            c.insert(inventory_doc_info{QStringLiteral("framedoc%1").arg(b, 7, 10, QLatin1Char('0')), madeOn,
                                        enumIndex(DocTypes::internal), QStringLiteral("NB-") + n, std::nullopt,
                                        std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt});
            c.insert(inventory_info{QStringLiteral("framebat%1").arg(b, 7, 10, QLatin1Char('0')),
                                    QStringLiteral("F-") + n, 0, QStringLiteral("frame0000000001"),
                                    QStringLiteral("framedoc%1").arg(b, 7, 10, QLatin1Char('0'))});
            const QString status = QStringLiteral("framesta%1").arg(b, 7, 10, QLatin1Char('0'));
            // Joins the entries into the bracketed list the column stores, such as [1.0,1.0,...]
            // for the measures. The row's own id is also its parent status id.
            c.insert(inventory_status_info{status, QLatin1Char('[') + stages.join(QLatin1Char(',')) + QLatin1Char(']'),
                                           0, QLatin1Char('[') + measures.join(QLatin1Char(',')) + QLatin1Char(']'),
                                           0.0, QString(), madeOn, 0,
                                           QStringLiteral("framebat%1").arg(b, 7, 10, QLatin1Char('0')), status});
        }
    });
}

// Averages count values starting at index from and turns seconds into milliseconds. The range must
// lie inside the list and count must not be zero: from 900 with count 100 reads entries 900 to
// 999, the last of 1,000.
double meanMs(const std::vector<double>& values, size_t from, size_t count)
{
    // The start value 0.0 makes the sum a double; with a plain 0 it would be an int, and each time
    // below one second would be cut to nothing.
    return std::accumulate(values.begin() + from, values.begin() + from + count, 0.0) / double(count) * 1e3;
}

} // namespace

int main(int argc, char** argv)
{
    LocalZone::readOnce(); // as the application starts
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TarnBench"));
    EncryptedStore store;
    const SignedInUser owner = SignedInUser::owner();
    YesPrompts prompts;
    QElapsedTimer timer;
    timer.start();
    // The history is only there for its size: the scans name none of its batches, only the F-
    // batches seeded after it.
    store.run([](sql::Connection& c) {
        StockHistorySeed::write(c);
        seedDispatchable(c);
    });
    // Stored before the controller is made and started, so that the stage list is in place by the
    // time it runs.
    blockingWait(PreferenceDB::instance().putString(
        Preferences::saleStages,
        QStringLiteral(R"([{"stage":3,"name":"Production"},{"stage":4,"name":"Finished Goods"},)"
                       R"({"stage":6,"name":"Store"},{"stage":10,"name":"Dispatch"}])")));
    std::printf("seeded %d status rows and %d dispatchable pieces in %.1f s\n", StockHistorySeed::statusRows, codes,
                timer.nsecsElapsed() / 1e9);

    // The stages handed to the controller as the source of the move. The seeded pieces all stand
    // in the first of them, saleFG.
    const QList<Stages> fromStock{Stages::saleFG,     Stages::saleLFG,    Stages::saleStore1,
                                  Stages::saleStore2, Stages::saleStore3, Stages::saleStore4};
    auto controller = std::make_shared<InventoryStatesController>(
        StageMoveArgs{StageType::sales, Stages::saleDispatch, fromStock, {}, std::nullopt});
    bool closed = false;
    controller->closeScreen = [&] { closed = true; };
    // An empty function takes the place of the push, so a request for one starts no work that
    // would mix with the timings.
    controller->startInventoryPush = [] {};
    blockingWait(controller->start());
    // Lets the work left over from the start finish, so that it is not charged to the first codes.
    store.settle();

    std::vector<double> perCode;
    perCode.reserve(codes);
    for (int b = 0; b < batches; ++b) {
        // Pieces are numbered from 1, so the time of piece p of batch b lands at index b * 100 + p
        // - 1. F-9 piece 1 is index 900, which makes the last hundred times exactly those of batch
        // F-9.
        for (int p = 1; p <= piecesPerBatch; ++p) {
            timer.start();
            controller->addCode(pieceCode(QStringLiteral("F-") + QString::number(b), p));
            // The time of a code runs from the call until the controller is no longer busy with
            // codes. Waiting here before the next code keeps codes from queuing up, which would
            // charge one code with the work of another.
            spinUntil([&] { return !controller->codes.busy(); }, "a scanned code to be listed");
            perCode.push_back(timer.nsecsElapsed() / 1e9);
        }
    }
    // Counted before the save, so the figure is that of the list as scanned.
    const qsizetype listed = controller->rows.size();
    const double scanSeconds = std::accumulate(perCode.begin(), perCode.end(), 0.0);

    timer.start();
    blockingWait(controller->save());
    // A message ends the wait as well as the closing of the screen, so a save that answers with a
    // message does not hold up the run; the last line prints the text.
    spinUntil([&] { return closed || !prompts.messages.isEmpty(); }, "the saved dispatch to close its screen");
    // The settling is part of the measured save, so that writes still under way when the screen
    // closes are counted.
    store.settle();
    const double saveSeconds = timer.nsecsElapsed() / 1e9;
    const QList<inventory_doc_info> written =
        store.run([](sql::Connection& c) { return c.select<inventory_doc_info>(QStringLiteral("type = 1"), {}); });

    std::printf("\n%-40s %10s\n", "step", "ms");
    std::printf("%-40s %10.2f\n", "first 100 codes, mean per code", meanMs(perCode, 0, 100));
    std::printf("%-40s %10.2f\n", "last 100 codes, mean per code", meanMs(perCode, codes - 100, 100));
    // A ratio near 1 means a code costs the same however long the list is; 2 ms for the first
    // codes and 3 ms for the last print 1.50.
    std::printf("%-40s %10.2f\n", "ratio last / first", meanMs(perCode, codes - 100, 100) / meanMs(perCode, 0, 100));
    std::printf("%-40s %10.1f\n", "all 1,000 codes", scanSeconds * 1e3);
    std::printf("%-40s %10.1f\n", "save (prepare and write)", saveSeconds * 1e3);
    std::printf("\nlisted %lld of %d codes; dispatch documents written: %lld; messages: %s\n",
                static_cast<long long>(listed), codes, static_cast<long long>(written.size()),
                qPrintable(prompts.messages.join(QStringLiteral(" | "))));
    return 0;
}
