#pragma once

#include <QAbstractButton>

class QLabel;

// One tile of the settings page: a round icon, a bold title and a subtitle under it; a click,
// Space or Enter runs it.
class SettingsTile : public QAbstractButton {
    Q_OBJECT
public:
    SettingsTile(const QString& glyph, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};
