/*
 * Draws the top bar and keeps it in step with the shared AppBarController. The controller's two
 * values drive the display: isSyncing swaps the sync button for the busy sign, and toastMsg slides
 * a message row over the bar or hides it. The buttons start coroutines that nobody awaits, or
 * clear the shared message. The title and the message row lie outside the layout, so resizeEvent
 * has to size them.
 */
#include "hk_app_bar.h"

#include "app/connection/sync_service.h"
#include "app/connection/auth_manager.h"
#include "app/widgets/app_bar_controller.h"
#include "app/widgets/busy_indicator.h"
#include "app/domain/log_categories.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QToolButton>

namespace {
constexpr int rowHeight = 45;

QToolButton* barButton(const QString& glyph, const QString& tip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(glyph);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

QCoro::Task<void> syncIfIdle()
{
    // A press in the instant before the busy sign is drawn must not start a second run.
    if (SyncService::instance().isSyncing())
        co_return;
    co_await SyncService::instance().syncAndGetAll();
}

QCoro::Task<void> signOut()
{
    // The click handler drops the task, so a failure has to be caught and logged here to be
    // noticed at all.
    try {
        co_await AuthManager().logout(false);
    } catch (const std::exception& error) {
        qCWarning(lcAuth).noquote() << "Sign-out failed:" << error.what();
    }
}
} // namespace

HKAppBar::HKAppBar(const QString& title, QWidget* parent)
    : QFrame(parent),
      m_controller(AppBarController::shared()),
      m_menu(barButton(QStringLiteral("☰"), QStringLiteral("Menu"), this)),
      m_sync(barButton(QStringLiteral("⟳"), QStringLiteral("Sync"), this)),
      m_busy(new BusyIndicator(this)),
      m_logout(barButton(QStringLiteral("↪"), QStringLiteral("Logout"), this)),
      m_title(new QLabel(title, this)),
      m_row(new QFrame(this)),
      m_rowText(new QLabel(m_row)),
      m_rowClose(barButton(QStringLiteral("✕"), QStringLiteral("Close"), m_row))
{
    setObjectName(QStringLiteral("hkAppBar"));
    setFixedHeight(barHeight);
    setStyleSheet(
        QStringLiteral("#hkAppBar { background: black; } #hkAppBar QToolButton { color: white; font-size: 18px; }"
                       "#hkAppBar QLabel#title { color: white; font-size: 16px; }"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 0);
    layout->addWidget(m_menu);
    // Hidden from the start; a hidden widget takes no room in the layout.
    m_menu->hide();
    // Centred on the whole bar, whatever buttons stand at either side; clicks pass through.
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The title covers the whole bar, so it goes to the bottom of the stack and the buttons are
    // drawn over it.
    m_title->lower();
    layout->addStretch();
    layout->addWidget(m_busy);
    layout->addWidget(m_sync);
    layout->addWidget(m_logout);
    connect(m_sync, &QToolButton::clicked, this, [] { syncIfIdle(); });
    connect(m_logout, &QToolButton::clicked, this, [] { signOut(); });

    m_row->setObjectName(QStringLiteral("messageRow"));
    m_row->setStyleSheet(QStringLiteral("#messageRow { background: rgba(255, 255, 255, 230); }"
                                        "#messageRow QLabel { color: black; font-weight: bold; }"
                                        "#messageRow QToolButton { color: black; }"));
    auto* rowLayout = new QHBoxLayout(m_row);
    rowLayout->setContentsMargins(16, 0, 8, 0);
    rowLayout->addWidget(m_rowText);
    rowLayout->addStretch();
    rowLayout->addWidget(m_rowClose);
    m_row->hide();
    // Clears the shared value and leaves the hiding to showMessage; a row hidden directly would
    // leave the old message set in the controller.
    connect(m_rowClose, &QToolButton::clicked, this, [this] { m_controller->toastMsg.set(std::nullopt); });

    m_controller->isSyncing.listen(this, [this] { showSyncing(m_controller->isSyncing()); });
    m_controller->toastMsg.listen(this, [this] { showMessage(); });
    // The bar may be built during a sync or while a message stands, so both states are drawn once
    // now.
    showSyncing(m_controller->isSyncing());
    showMessage();
}

void HKAppBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

QString HKAppBar::messageText() const
{
    return m_row->isVisible() ? m_rowText->text() : QString();
}

void HKAppBar::showSyncing(bool syncing)
{
    // Exactly one of the two shows at a time, so no sync can be started by a click while the busy
    // sign is up.
    m_sync->setVisible(!syncing);
    m_busy->setVisible(syncing);
}

void HKAppBar::showMessage()
{
    const std::optional<QString> message = m_controller->toastMsg();
    if (!message) {
        m_row->hide();
        return;
    }
    m_rowText->setText(*message);
    if (m_row->isVisible())
        return; // a new message replaces the text without sliding again
    // Starts just above the bar, out of sight: with a height of 45 the top is at -45, and the
    // slide brings it down to 0.
    m_row->setGeometry(0, -rowHeight, width(), rowHeight);
    m_row->show();
    m_row->raise();
    // Owned by the row and deleted when it stops, so each slide cleans up after itself.
    auto* slide = new QPropertyAnimation(m_row, "pos", m_row);
    slide->setDuration(250);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    slide->setStartValue(QPoint(0, -rowHeight));
    slide->setEndValue(QPoint(0, 0));
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void HKAppBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_title->setGeometry(rect());
    // Changes only the size, not the position, so a slide that is under way continues undisturbed.
    m_row->resize(width(), rowHeight);
}
