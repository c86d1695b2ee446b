#pragma once

#include "app/domain/constants.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class AddDocController;
class HKAppBar;
class HKDatePicker;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SelectClient;
class SelectProroduct;

// The page on which goods received (bulk mode, inward) and new production batches (single mode,
// internal) are recorded, and on which the header of a stored inward or internal document is
// corrected. Keyboard first: Enter and Tab move from field to field, Enter in Remarks submits.
class AddDoc : public QWidget {
    Q_OBJECT
public:
    // Wide from this form width on: the header takes three fields a row.
    static constexpr int wideFrom = 1200;
    // The least height of the lines' list: one card with its bill of material.
    static constexpr int leastLinesHeight = 160;

    AddDoc(std::optional<QString> docId = std::nullopt, DocTypes docType = DocTypes::internal,
           GenerateDocMode mode = GenerateDocMode::bulk, QWidget* parent = nullptr);

    std::shared_ptr<AddDocController> controller() const { return m_controller; }
    QString title() const;
    HKDatePicker* dateField() const { return m_date; }
    SelectClient* supplierField() const { return m_supplier; }
    SelectProroduct* productButton() const { return m_product; }
    QLineEdit* field(const QString& label) const;
    QWidget* linesArea() const { return m_linesArea; }
    QPushButton* submitButton() const { return m_submit; }
    // The message under a field ("" when none): "Doc Number", "Quantity 0", "Measure 1".
    QString errorText(const QString& field) const;

    // Runs the form's checks and, when they pass, the controller's Submit.
    void submit();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* labeledField(const QString& label, QLineEdit* edit, QWidget* trailing = nullptr);
    void arrange();
    void showHeader();
    void showTitle();
    void showLines();
    QWidget* lineCard(qsizetype index);
    // The keyboard stops of the line cards shown, in card order.
    QList<QWidget*> lineStops() const;
    void showTime();
    void pickTime();
    void setError(const QString& field, const QString& message);

    std::shared_ptr<AddDocController> m_controller;
    QVBoxLayout* m_page;
    HKAppBar* m_bar = nullptr;
    QWidget* m_header;
    QGridLayout* m_grid;
    HKDatePicker* m_date;
    QToolButton* m_time;
    SelectClient* m_supplier;
    QLineEdit* m_docNumber;
    QLineEdit* m_billNumber;
    QLineEdit* m_poNumber;
    QLineEdit* m_vehicleNumber;
    QLineEdit* m_remarks;
    SelectProroduct* m_product;
    QScrollArea* m_linesScroll;
    QWidget* m_linesArea;
    QPushButton* m_close;
    QPushButton* m_submit;
    QHash<QString, QLabel*> m_errors;
    QHash<QString, QWidget*> m_labeled;
    std::optional<bool> m_wide;
    bool m_loaded = false;
};
