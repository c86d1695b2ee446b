#include "busy_button.h"

#include "app/widgets/busy_indicator.h"

#include <QHBoxLayout>
#include <QPushButton>

BusyIndicator* placeBusySign(QPushButton* button)
{
    auto* spinner = new BusyIndicator(button);
    auto* inButton = new QHBoxLayout(button);
    inButton->setContentsMargins(0, 0, 0, 0);
    inButton->addWidget(spinner, 0, Qt::AlignCenter);
    // Keeps its width while the text gives way to the sign.
    button->setMinimumWidth(qMax(button->minimumWidth(), button->sizeHint().width()));
    button->setMinimumHeight(qMax(button->minimumHeight(), spinner->height()));
    spinner->hide();
    return spinner;
}

void showBusy(QPushButton* button, const rx::Rx<bool>& busy)
{
    BusyIndicator* spinner = placeBusySign(button);
    const auto show = [button, spinner, &busy] {
        // The text is set aside while busy, so a button whose text changes keeps its own.
        static const char* const idleText = "idleText";
        if (busy() && !button->text().isEmpty()) {
            button->setProperty(idleText, button->text());
            button->setText(QString());
        } else if (!busy() && button->text().isEmpty()) {
            button->setText(button->property(idleText).toString());
        }
        button->setEnabled(!busy());
        spinner->setVisible(busy());
    };
    busy.listen(button, show);
    show();
}
