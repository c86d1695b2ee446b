/*
 * Checks that a coroutine awaiting a dialog resumes once, however the dialog ends. The tests open
 * a self-deleting dialog or pass a null pointer, start awaitIt on it, end it by click, Escape or
 * its parent's deletion, and compare what the coroutine wrote into an Awaited. That Awaited sits
 * on the test's stack while the coroutine holds its address, so it has to outlive the wait.
 */
#include "fixtures/user_input.h"
#include "platform/widgets/dialog_wait.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <optional>

namespace {

struct Awaited {
    int resumed = 0;
    // Empty until the caller resumes, which keeps a wait that never ended apart from one answered
    // Rejected, whose value is 0.
    std::optional<int> answer;
    QString titleSeen;
};

// Awaits `dialog` the way the screens do and records what the caller saw when it resumed.
QCoro::Task<void> awaitIt(QPointer<QDialog> dialog, Awaited* seen)
{
    const int answer = co_await nav::dialogFinished(dialog);
    ++seen->resumed;
    seen->answer = answer;
    // Read after the resumption through the QPointer, so a destroyed dialog yields "<gone>" and
    // not a dangling read.
    seen->titleSeen = dialog ? dialog->windowTitle() : QStringLiteral("<gone>");
}

QDialog* deletingDialog(QWidget* parent = nullptr)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Question"));
    // Closing then schedules the delete through the event loop, which is why the tests hold the
    // dialog in a QPointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* yes = new QPushButton(QStringLiteral("Yes"), dialog);
    layout->addWidget(yes);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->open();
    return dialog;
}

TEST(DialogWaitTest, AClickThatClosesADeletingDialogResumesTheCallerOnceBeforeTheDelete)
{
    QPointer<QDialog> dialog = deletingDialog();
    Awaited seen;
    (void)awaitIt(dialog, &seen);
    UserInput::click(dialog->findChild<QPushButton*>());
    EXPECT_EQ(seen.resumed, 1);
    EXPECT_EQ(seen.answer, QDialog::Accepted);
    EXPECT_EQ(seen.titleSeen, QStringLiteral("Question")) << "the caller may still read the dialog";
    UserInput::settle();
    EXPECT_TRUE(dialog.isNull()) << "deleted once the caller has resumed";
    EXPECT_EQ(seen.resumed, 1);
}

TEST(DialogWaitTest, EscapeAndDestructionEachResumeOnceAsRejected)
{
    QPointer<QDialog> escaped = deletingDialog();
    Awaited byEscape;
    (void)awaitIt(escaped, &byEscape);
    UserInput::key(Qt::Key_Escape, escaped);
    EXPECT_EQ(byEscape.resumed, 1);
    EXPECT_EQ(byEscape.answer, QDialog::Rejected);

    // The window under the dialog goes first: the dialog never finishes, the caller still resumes.
    auto* window = new QWidget;
    QPointer<QDialog> orphan = deletingDialog(window);
    Awaited byDestruction;
    (void)awaitIt(orphan, &byDestruction);
    // Qt deletes the child dialog together with its parent, with no accept or reject on the way,
    // hence "<gone>" below.
    delete window;
    UserInput::settle();
    EXPECT_EQ(byDestruction.resumed, 1);
    EXPECT_EQ(byDestruction.answer, QDialog::Rejected);
    EXPECT_EQ(byDestruction.titleSeen, QStringLiteral("<gone>"));
}

TEST(DialogWaitTest, ADialogAlreadyGoneAnswersRejectedAtOnce)
{
    Awaited seen;
    (void)awaitIt(QPointer<QDialog>(), &seen);
    EXPECT_EQ(seen.resumed, 1);
    EXPECT_EQ(seen.answer, QDialog::Rejected);
}

} // namespace
