#pragma once

#include "app/widgets/hk_dialog.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

// One line of a pick list: its text, an optional second line, and a tick box when `checked`
// holds a value (none: no box). A ticked entry is highlighted.
struct PickListEntry {
    QString text;
    QString detail;
    std::optional<bool> checked;
};

// The shape every picker shares: a 500 by 500 body titled after what is picked, a search field
// with the first focus, the entries that match the search below it, "Cancel", and a button that
// creates a new entry when the caller offers one. Down and Up move the focus between the
// search and the entries; Enter in the search picks the first entry shown.
class PickListDialog : public HkDialog {
    Q_OBJECT
public:
    // The entries for a search term, asked again whenever the term changes or refresh() runs.
    using Source = std::function<QList<PickListEntry>(const QString& term)>;
    // Called with the entry's place among those shown.
    using Picked = std::function<void(int shownIndex)>;

    // `createLabel` empty: no create button.
    PickListDialog(const QString& title, const QString& searchHint, Source source, Picked onPicked,
                   const QString& createLabel = {}, std::function<void()> onCreate = {}, QWidget* parent = nullptr);

    // What every picker filters by: the text contains the term, letter case ignored.
    static bool matches(const QString& text, const QString& term);

    // Builds the entries again for the current term, keeping the focused entry.
    void refresh();
    // Ctrl+N creates; with this set, N pressed on a focused entry creates as well.
    void setCreateOnEntryKey(bool on) { m_createOnEntryKey = on; }

    QLineEdit* search() const { return m_search; }
    QListWidget* list() const { return m_list; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* createButton() const { return m_create; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PickListDialog(const QString& title, const QString& searchHint, Source source, Picked onPicked,
                   std::function<void()> onCreate, QWidget* parent, QWidget* body, QPushButton* cancel,
                   QPushButton* create);
    void pick(int row);
    void create();

    Source m_source;
    Picked m_onPicked;
    std::function<void()> m_onCreate;
    QLineEdit* m_search;
    QListWidget* m_list;
    QPushButton* m_cancel;
    QPushButton* m_create;
    bool m_createOnEntryKey = false;
};
