#pragma once

#include "app/utils/label_content.h"

#include <QWidget>

// One label laid out in label pixels (5 to the millimetre): the card with the company, the code
// symbol and the details, horizontal or tabular as configured; empty for any other format.
class LabelView : public QWidget {
    Q_OBJECT
public:
    explicit LabelView(const LabelContent& content, QWidget* parent = nullptr);

    const LabelContent& content() const { return m_content; }

Q_SIGNALS:
    // Something arrived after the label was built (the logo): it must be laid out and painted again.
    void changed();

private:
    void buildHorizontal(QWidget* card);
    void buildTabular(QWidget* card);
    void loadLogo(class QLabel* logo);

    LabelContent m_content;
};

// The label of piece `pieceIndex` (from 0) of the batch, printed now.
LabelView* genrateLabel(const std::optional<QString>& companyName, const LabelPrintConfig& config,
                        const InventoryWithProductAndStatus& batch, int pieceIndex,
                        const QList<specification_info>& productSpecs,
                        const QList<BatchSpecificationEntry>& batchSpecs);

// Why the code of the label cannot be printed so that a reader decodes it: a text its symbology
// cannot hold, a symbol too narrow for the code (BarcodeSymbol::problem), or a symbol that does
// not fit whole on the label as laid out. "" when it can, and for a format that prints no code.
QString labelCodeProblem(const LabelContent& content);
