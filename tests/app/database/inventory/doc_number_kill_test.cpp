#include "app/database/models/inventory_db.h"
#include "app/database/models/preference_db.h"
#include "app/domain/constants.h"
#include "app/utils/utils.h"
#include "fixtures/await.h"
#include "fixtures/encrypted_store.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

namespace {

const char* const workerFlag = "TARN_DOC_NUMBER_WORKER";

inventory_doc_info documentNumbered(const QString& number, DocTypes type)
{
    inventory_doc_info doc;
    doc.id = Utils::generateRandomString();
    doc.inventoryDate = QDateTime::fromSecsSinceEpoch(1714558830);
    doc.type = enumIndex(type);
    doc.dcNo = number;
    doc.action = enumIndex(ActionTypes::create);
    return doc;
}

// What the add-document and dispatch screens do on save, over and over: propose the number after
// the last one, and write a document with it. Never returns; the test kills it.
[[noreturn]] void writeDocumentsUntilKilled()
{
    for (int n = 0;; ++n) {
        const std::optional<QString> last =
            await(PreferenceDB::instance().getString(Preferences::lastDocNumber, QStringLiteral("DOC_000")));
        const QString number = Utils::generateNextNumber(last.value_or(QString()));
        if (n % 2 == 0)
            await(InventoryDB::instance().addDocument(documentNumbered(number, DocTypes::inward), {}, number));
        else
            await(InventoryDB::instance().addDispatchOrReturnEntry(documentNumbered(number, DocTypes::outward), {},
                                                                   number));
        // Tells the test that saves are under way.
        std::fputs("saved\n", stdout);
        std::fflush(stdout);
    }
}

} // namespace

// A document and the number it took are one write: a process killed at any point leaves both
// or neither, so the number proposed after a restart is never one a document holds.
TEST(DocNumberAfterKill, NoNumberIsProposedTwiceAcrossKilledSaves)
{
    if (qEnvironmentVariableIsSet(workerFlag))
        writeDocumentsUntilKilled();

    EncryptedStore store; // the folder and key the workers inherit; opened only once they are done
    constexpr int kills = 25;
    for (int k = 0; k < kills; ++k) {
        QProcess worker;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(workerFlag), QStringLiteral("1"));
        worker.setProcessEnvironment(env);
        worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        worker.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=DocNumberAfterKill.NoNumberIsProposedTwiceAcrossKilledSaves")});
        ASSERT_TRUE(worker.waitForStarted());
        // Once its saves are under way (the store opens first, slowly on a busy machine), at a
        // random point among them.
        QByteArray said;
        while (!said.contains("saved") && worker.waitForReadyRead(30000))
            said += worker.readAllStandardOutput();
        ASSERT_TRUE(said.contains("saved")) << "the worker saved nothing";
        worker.waitForFinished(int(QRandomGenerator::global()->bounded(300)));
        ASSERT_EQ(worker.state(), QProcess::Running) << "the worker ended by itself";
        ::kill(pid_t(worker.processId()), SIGKILL);
        worker.waitForFinished();
    }

    const QList<inventory_doc_info> documents =
        store.run([](sql::Connection& c) { return c.select<inventory_doc_info>(QStringLiteral("1")); });
    QSet<QString> numbers;
    QStringList reused;
    for (const inventory_doc_info& doc : documents)
        if (!numbers.contains(doc.dcNo))
            numbers.insert(doc.dcNo);
        else
            reused << doc.dcNo;
    EXPECT_GT(documents.size(), kills) << "the workers should have saved documents";
    EXPECT_TRUE(reused.isEmpty()) << reused.join(QLatin1Char(' ')).toStdString() << " reused among " << documents.size()
                                  << " documents";
    // The last number stored is the highest a document holds.
    const std::optional<QString> last = await(PreferenceDB::instance().getString(Preferences::lastDocNumber));
    ASSERT_TRUE(last);
    EXPECT_TRUE(numbers.contains(*last));
    EXPECT_FALSE(numbers.contains(Utils::generateNextNumber(*last)));
}
