#pragma once

#include <QDialog>
#include <QList>

class QLabel;

// The frame of most dialogs: the title, the body scrolling in the height left, and the actions
// centred in a wrapping row, within a maximum width and height.
class HkDialog : public QDialog {
    Q_OBJECT
public:
    HkDialog(const QString& title, QWidget* body, const QList<QWidget*>& actions, int maxWidth, int maxHeight,
             QWidget* parent = nullptr);

    QString title() const;
    // For a dialog whose body switches between views.
    void setTitle(const QString& title);
    // Opens at the size its title, body and actions ask for, within its maximum and the window
    // it opens over, not the toolkit's two thirds of the screen.
    void setVisible(bool visible) override;

private:
    QLabel* m_title;
};
