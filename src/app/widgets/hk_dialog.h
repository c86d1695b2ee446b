#pragma once

#include <QDialog>
#include <QList>

class QLabel;

// The frame of most dialogs: the title, the body scrolling in the height left, and the actions
// centred in a wrapping row, within a maximum width and height. Modal; a press beside it closes it
// (reject), as Escape does.
class HkDialog : public QDialog {
    Q_OBJECT
public:
    HkDialog(const QString& title, QWidget* body, const QList<QWidget*>& actions, int maxWidth, int maxHeight,
             QWidget* parent = nullptr);

    QString title() const;
    // For a dialog whose body switches between views.
    void setTitle(const QString& title);
    // Opens at the size its title, body and actions ask for, within its maximum and the window
    // it opens over, not the toolkit's two thirds of the screen; a size its opener gave it is
    // kept within that window too.
    void setVisible(bool visible) override;
    // Takes again the size its body asks for, within the same bounds: for a body that grows
    // while the dialog is open (the first row of an empty list).
    void fitToBody();

    // The application's window that `over` (a widget of a page or of a dialog) lies on, through
    // any dialogs opened one over another; null when there is none.
    static QWidget* applicationWindow(const QWidget* over);
    // The room a dialog has: the application's window beneath it, however many dialogs lie
    // between, or the screen when none does.
    static QSize room(const QWidget* dialog);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_title;
};
