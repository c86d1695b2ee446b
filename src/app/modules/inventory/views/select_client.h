#pragma once

#include "app/database/schema/client_info.h"
#include "app/domain/constants.h"

#include <QCoroTask>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>
#include <memory>

class AddDocController;
class PickListDialog;

// A read-only field naming the chosen client, with a picker of the clients of one type ("Select
// Supplier", "Select Customer") that can add a missing one. A click, Enter or Space opens the
// picker; Tab moves on.
class ClientPickerField : public QLineEdit {
    Q_OBJECT
public:
    ClientPickerField(ClientType type, QWidget* parent = nullptr);

    // Reads the clients of the type, then shows the picker.
    QCoro::Task<void> selectClientDialog();

Q_SIGNALS:
    void pickerShown(PickListDialog* picker);

protected:
    // The client picked (or added); the field has shown its name already.
    virtual void chosen(const client_info& client) = 0;
    bool event(QEvent* event) override;

private:
    void open(QList<client_info> clients);
    void moveFocusOn();

    ClientType m_type;
    bool m_opening = false;
    QPointer<PickListDialog> m_picker;
};

// The supplier field of the add-document screen; the choice lives in its controller.
class SelectClient : public ClientPickerField {
    Q_OBJECT
public:
    explicit SelectClient(std::shared_ptr<AddDocController> controller, QWidget* parent = nullptr);

protected:
    void chosen(const client_info& client) override;

private:
    std::shared_ptr<AddDocController> m_controller;
};

// The customer field of the dispatch and return screen; the caller keeps the chosen customer.
class SelectCustomer : public ClientPickerField {
    Q_OBJECT
public:
    explicit SelectCustomer(std::function<void(const client_info&)> onChosen, QWidget* parent = nullptr);

protected:
    void chosen(const client_info& client) override;

private:
    std::function<void(const client_info&)> m_onChosen;
};
