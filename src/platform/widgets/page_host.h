#pragma once

#include "platform/navigation/navigator.h"

#include <QWidget>

class QStackedWidget;

namespace nav {

class TopMessageBar;

// The application window's content: the page on top of the navigation stack, the pop-up message
// at the top and the Escape key, which goes one step back.
class PageHost : public QWidget, public PagePresenter {
    Q_OBJECT
public:
    explicit PageHost(QWidget* parent = nullptr);
    ~PageHost() override;

    void showPage(QObject* page) override;
    bool closeOverlay() override;

    // Shows `message` at the top for `durationMs`, over whatever page is shown.
    void showTopMessage(const QString& message, int durationMs, const QString& title = {});
    TopMessageBar* topMessage() const { return m_message; }
    QWidget* currentPage() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QStackedWidget* m_pages;
    TopMessageBar* m_message;
};

} // namespace nav
